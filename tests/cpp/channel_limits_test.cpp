// What the command channel accepts before a call is dispatched: nesting,
// names in the request path, number headers.
#include <gtest/gtest.h>

#include "lib/bounded_json.hpp"
#include "lib/channel_limits.hpp"
#include "lib/command.hpp"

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
  EXPECT_EQ(body_limit("application/json; charset=utf-8"), kMaxJsonBody);
  EXPECT_EQ(body_limit("application/octet-stream"), kMaxRawBody);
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
