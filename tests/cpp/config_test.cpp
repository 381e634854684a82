/*
 * Checks the settings compiled into the program and the values worked out from its surroundings:
 * version parsing, the application record, the minimum window size and the folders on Linux.
 * `build_app_config` turns five strings into the record and throws when one is invalid. The path
 * tests hand in the environment as a function and the user-dirs file as text, so the variables set
 * on the test machine play no part.
 */
#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "config/window_size.hpp"
#include "lib/app_paths.hpp"

using namespace quillora_lib;
using namespace quillora_lib::config;

TEST(SemanticVersion, AcceptsAndRefuses) {
  for (const char* ok : {"1.0.2", "0.0.0", "10.20.30", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0+build.5",
                         "1.0.0-rc.1+sha.abc"})
    EXPECT_TRUE(parse_semver(ok)) << ok;
  // Numbers may not have leading zeros, and this holds for numeric pre-release parts too: 1.0.0-01
  // fails while 1.0.0-0.3.7 passes. Parts between dots may not be empty, and spaces are not
  // trimmed.
  for (const char* bad : {"", "1", "1.0", "1.0.2.3", "01.0.0", "1.02.0", "v1.0.0", "1.0.0-", "1.0.0-01",
                          "1.0.0+", "1.0.0-a..b", "1.0.x", " 1.0.0", "1.0.0 "})
    EXPECT_FALSE(parse_semver(bad)) << bad;
  // The pre-release ends at the plus sign, and neither separator is kept in the parsed fields.
  auto v = parse_semver("1.0.2-beta.2+b7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->patch, 2u);
  EXPECT_EQ(v->pre_release, "beta.2");
  EXPECT_EQ(v->build, "b7");
}

TEST(AppConfigRecord, TheCompiledInRecord) {
  AppConfig c = build_app_config({"1.0.2", "maker.example", "updates.example", "KEY", ""});
  EXPECT_EQ(c.product_name, "Quillora");
  EXPECT_EQ(c.authors, "Fenwarder");
  EXPECT_EQ(c.description, "Quillora - crochet & needlework graphing app");
  EXPECT_EQ(c.identifier, "com.fenwarder.quillora");
  EXPECT_EQ(c.deep_link_schemes, std::vector<std::string>{"quillora"});
  // The host is filled in here, while the names in double braces stay in the text as placeholders.
  EXPECT_EQ(c.updates.endpoint, "https://updates.example/api/v1/updates/{{target}}/{{arch}}/{{current_version}}");
  // `window` returns a pointer that is null for an unknown name, hence the ASSERT before it is
  // used.
  const WindowConfig* main = c.window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->title, "Quillora");
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(std::pair(main->width, main->height), std::pair(1280, 800));
  EXPECT_EQ(std::pair(*main->min_width, *main->min_height), std::pair(960, 640));
  EXPECT_EQ(main->background.r, 0xF2);
  EXPECT_EQ(main->background.g, 0xEC);
  EXPECT_EQ(main->background.b, 0xE1);
  EXPECT_EQ(main->background.a, 0xFF);
  EXPECT_FALSE(main->shell_handles_drops);
  EXPECT_EQ(c.window("other"), nullptr);
}

// Runs the real build settings through the same checks, so an invalid one fails here.
TEST(AppConfigRecord, BuildSettingsAreValid) {
  AppConfig c = build_app_config(build_settings());
  EXPECT_EQ(c.version, "1.0.2");
  EXPECT_EQ(c.updates.public_key.size(), 152u);
}

TEST(AppConfigRecord, InvalidValuesStopTheBuild) {
  // A version of two numbers is refused, and so is a development address that is not a URL. The
  // empty last value in the first record above shows that this address may be left out.
  EXPECT_THROW(build_app_config({"1.0", "h", "u", "", ""}), std::runtime_error);
  EXPECT_THROW(build_app_config({"1.0.2", "h", "u", "", "localhost 1420"}), std::runtime_error);
  EXPECT_NO_THROW(build_app_config({"1.0.2", "h", "u", "", "http://localhost:1420"}));
}

// Each side is judged by itself with half a point of tolerance: 667.6 is 0.4 short of 668 and is
// left alone, while 667.4 is 0.6 short and grows. A side that is large enough keeps its size, as
// the width of 1000 does.
TEST(MinimumWindowSize, GrowsOnlyWhatIsTooSmall) {
  LogicalSize min{960, 668};
  EXPECT_FALSE(grown_to_minimum({1280, 800}, min));
  EXPECT_FALSE(grown_to_minimum({960, 667.6}, min));  // within half a point
  auto g = grown_to_minimum({1000, 667.4}, min);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 1000);
  EXPECT_EQ(g->height, 668);
  g = grown_to_minimum({300, 200}, {960, 640});
  ASSERT_TRUE(g);
  EXPECT_EQ(std::pair(g->width, g->height), std::pair(960.0, 640.0));
}

TEST(AppPathsOnLinux, FromTheEnvironment) {
  // The trailing slash of /c/ must not be doubled when the identifier is appended.
  std::map<std::string, std::string> env{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c/"}, {"XDG_DATA_HOME", "rel"}};
  AppPaths p = resolve_app_paths("com.fenwarder.quillora", [&](const std::string& k) -> std::optional<std::string> {
    auto it = env.find(k);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
  EXPECT_EQ(p.config_dir, "/c/com.fenwarder.quillora");
  EXPECT_EQ(p.local_data_dir, "/home/u/.local/share/com.fenwarder.quillora");  // relative value ignored
  EXPECT_EQ(p.documents_dir, "/home/u/Documents");
  EXPECT_EQ(p.charts_default(), "/home/u/Documents/Quillora");
}

// $HOME is replaced by the second argument and a trailing slash is dropped. The bare home folder,
// a relative path and a missing entry give no result.
TEST(AppPathsOnLinux, DocumentsFolderFromUserDirs) {
  EXPECT_EQ(documents_from_user_dirs("# c\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
                                     "/home/u"),
            "/home/u/Dokumente");
  EXPECT_EQ(documents_from_user_dirs("XDG_DOCUMENTS_DIR=\"/data/docs/\"", "/h"), "/data/docs");
  EXPECT_FALSE(documents_from_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/\"", "/h"));
  EXPECT_FALSE(documents_from_user_dirs("XDG_DOCUMENTS_DIR=\"docs\"", "/h"));
  EXPECT_FALSE(documents_from_user_dirs("", "/h"));
}
