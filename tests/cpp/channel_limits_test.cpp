// What the command channel accepts before a call is dispatched: nesting,
// names in the request path, number headers.
#include <gtest/gtest.h>

#include "lib/bounded_json.hpp"
#include "lib/channel_limits.hpp"
#include "lib/command.hpp"
#include "lib/command_table.hpp"

using namespace quillora_lib;

TEST(ChannelLimits, DeepNestingIsRefusedBeforeParsingAndStringsDoNotCount) {
  std::string deep(80000, '[');
  deep += std::string(80000, ']');
  std::string why;
  EXPECT_EQ(parse_bounded_json(deep, &why), std::nullopt);
  EXPECT_EQ(why, "nested deeper than 256 levels");

  std::string at_limit = std::string(256, '[') + std::string(256, ']');
  EXPECT_TRUE(parse_bounded_json(at_limit).has_value());
  EXPECT_FALSE(parse_bounded_json("[" + at_limit + "]").has_value());
  // Brackets inside strings, escaped quotes included, are text.
  std::string text = "{\"a\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}";
  EXPECT_TRUE(parse_bounded_json(text).has_value());
  EXPECT_EQ(parse_bounded_json("{\"a\":", &why), std::nullopt);
  EXPECT_EQ(why, "not valid JSON");
}

TEST(ChannelLimits, CommandNamesComeOnlyFromDecodableIpcPaths) {
  struct Case {
    const char* path;
    std::optional<std::string> name;
  } cases[] = {
      {"/ipc/platform_info", "platform_info"},
      {"/ipc/plugin:fs%7Cread_file", "plugin:fs|read_file"},
      {"/ipc/platform_info%20", "platform_info "},
      {"/ipc/", std::nullopt},
      {"/ipc/%ZZ", std::nullopt},
      {"/ipc/%FF", std::nullopt},
      {"/ipc/a%2Fb", std::nullopt},
      {"/ipc/a%00", std::nullopt},
      {"/index.html", std::nullopt},
      {"/IPC/platform_info", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(command_name_of(c.path), c.name) << c.path;
  EXPECT_EQ(body_limit("platform_info", "application/json; charset=utf-8"), kMaxJsonBody);
}

TEST(ChannelLimits, NumberHeadersAreDecimalU32OrAClearArgumentError) {
  CommandRequest req;
  req.name = "plugin:fs|write";
  req.headers["rid"] = "42";
  EXPECT_EQ(header_u32(req, "rid"), 42u);
  for (const char* bad : {"", "abc", "-1", "+1", " 1", "1 ", "0x10", "4294967296", "99999999999999999999"}) {
    req.headers["rid"] = bad;
    try {
      header_u32(req, "rid");
      ADD_FAILURE() << bad;
    } catch (const ArgumentError& e) {
      EXPECT_STREQ(e.what(),
                   "invalid args `rid` for command `plugin:fs|write`: header rid is not an unsigned 32-bit number");
    }
  }
}

// Raw bodies are capped per command: whole files up to the largest chart,
// pictures up to the largest picture request, and nothing at all for a
// command that takes no body (three 300 MiB bodies to platform_info once
// all went into memory). JSON arguments keep their one cap.
TEST(ChannelLimits, EachCommandTakesTheRawBodyItNeedsAndNoMore) {
  struct Case {
    const char* command;
    std::size_t raw;
  } cases[] = {
      {"save_file_atomic", kMaxRawBody},     {"save_recovery_atomic", kMaxRawBody},
      {"save_export_atomic", kMaxRawBody},   {"save_export_in_folder", kMaxRawBody},
      {"plugin:fs|write_file", kMaxRawBody}, {"plugin:fs|write", kMaxRawBody},
      {"subject_find", kMaxPictureBody},     {"ai_remove_object", kMaxPictureBody},
      {"face_run", kMaxPictureBody},         {"platform_info", 0},
      {"plugin:fs|read_file", 0},            {"fonts_api_get", 0},
      {"api_request", 0},                    {"not_a_command", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(body_limit(c.command, "application/octet-stream"), c.raw) << c.command;
    EXPECT_EQ(body_limit(c.command, ""), c.raw) << c.command;
    EXPECT_EQ(body_limit(c.command, "application/json"), kMaxJsonBody) << c.command;
  }
  EXPECT_GE(kMaxPictureBody, std::size_t(3000) * 3000 * 5);
  // The commands with a raw cap are ones the program has.
  std::size_t known = 0;
  for (const auto& list : {application_commands(), granted_plugin_operations()})
    for (const auto& name : list) known += raw_body_limit(name) > 0;
  EXPECT_GE(known, 13u);
}
