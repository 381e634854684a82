/*
 * Checks the path rules that the chart commands rest on: which new names are valid, how a rename
 * avoids replacing a file, which spelling serves as the key of a chart, and which paths are
 * allowed. The rename and key tests use real files and links in a temporary folder, while names
 * and permissions are judged without creating the charts they mention.
 */
#include "files/chart_paths.hpp"

#include "files_fixture.hpp"

using namespace files_test;

TEST(ChartPaths, ValidNewNames) {
  // The limit lies between 240 and 241 bytes: dropping one letter gives 231 + 9 = 240, which
  // passes, while the full stem is refused.
  const std::string long_stem(232, 'a');  // 232 + ".quillora" = 241 bytes
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"Bunny.quillora", true},
      {"BUNNY.QUILLORA", true},
      {"con1.quillora", true},
      {"con.backup.quillora", true},
      {"Grand-mère ♥.quillora", true},
      {long_stem.substr(1) + ".quillora", true},
      {long_stem + ".quillora", false},
      {"Bunny.pdf", false},
      {"Bunny", false},
      {" Bunny.quillora", false},
      {"Bunny.quillora\u3000", false},
      {"CON.quillora", false},
      {"lpt9.QUILLORA", false},
      {"Com1.quillora", false},
      {"a/b.quillora", false},
      {"a:b.quillora", false},
      {"a|b.quillora", false},
      {"a\x01" "b.quillora", false},
      {"a\xC2\x85" "b.quillora", false},
      {"Bunny.quillora.", false},
      {".quillora", false},
      {".Bunny.quillora", false},
      {"", false},
  };
  // Device names such as CON are matched against the whole stem in any case, so "con.backup" and
  // "con1" pass. The space check covers Unicode spaces such as U+3000, and the control character
  // check covers U+0085, written above as two bytes.
  for (const auto& c : cases) EXPECT_EQ(valid_new_name(c.name, "quillora"), c.valid) << c.name;
}

TEST(ChartPaths, RenamingNeverReplacesAnotherFile) {
  TempDir tmp;
  put(tmp / "Bunny.quillora", "bunny");
  put(tmp / "Cat.quillora", "cat");

  // The returned value is the error, so an empty optional means the rename succeeded.
  auto taken = rename_without_replacing(tmp / "Bunny.quillora", tmp / "Cat.quillora");
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(taken->already_exists());
  EXPECT_EQ(get(tmp / "Bunny.quillora"), "bunny");
  EXPECT_EQ(get(tmp / "Cat.quillora"), "cat");

  // A dangling link is something at the name too.
  fs::create_symlink(tmp / "nowhere", tmp / "Link.quillora");
  EXPECT_TRUE(rename_without_replacing(tmp / "Bunny.quillora", tmp / "Link.quillora")->already_exists());

  // Renaming a file to its own name succeeds and leaves it in place; the next rename still needs
  // it.
  EXPECT_EQ(rename_without_replacing(tmp / "Bunny.quillora", tmp / "Bunny.quillora"), std::nullopt);
  EXPECT_EQ(rename_without_replacing(tmp / "Bunny.quillora", tmp / "Hare.quillora"), std::nullopt);
  EXPECT_EQ(get(tmp / "Hare.quillora"), "bunny");
  EXPECT_FALSE(exists_nofollow(tmp / "Bunny.quillora"));

  // A failed rename gives back the name it reserved.
  auto gone = rename_without_replacing(tmp / "Missing.quillora", tmp / "Fresh.quillora");
  ASSERT_TRUE(gone.has_value());
  EXPECT_TRUE(gone->not_found());
  EXPECT_FALSE(exists_nofollow(tmp / "Fresh.quillora"));
}

TEST(ChartPaths, CanonicalKeys) {
  TempDir tmp;
  fs::create_directories(tmp / "real");
  fs::create_directory_symlink(tmp / "real", tmp / "link");
  put(tmp / "real/Bunny.quillora", "x");
  std::string real = fs::canonical(tmp / "real").string();

  // The linked folder is resolved and the "." dropped, so both spellings give one key.
  EXPECT_EQ(canonical_chart_key(tmp / "link/./Bunny.quillora"), real + "/Bunny.quillora");
  // The chart does not exist yet, so only its folder can be resolved and the name is added to the
  // result.
  EXPECT_EQ(canonical_chart_key(tmp / "link/New.quillora"), real + "/New.quillora");
  // Left as given: a path whose folder is missing, a relative path, a file that is not a chart,
  // and a path containing "..".
  for (std::string unchanged : {tmp / "nowhere/New.quillora", std::string("rel/Bunny.quillora"),
                                tmp / "link/Bunny.pdf", tmp / "link/../real/Bunny.quillora"})
    EXPECT_EQ(canonical_chart_key(unchanged), unchanged);
}

TEST(ChartPaths, AllowedByTheScopeOrDirectlyInTheChartsFolder) {
  TempDir tmp;
  AtomicWriter writer;
  // With nothing recorded the charts folder is "Quillora" inside the documents folder, which need
  // not exist for this test.
  ChartsFolder charts(tmp / "data", "/home/a/Documents", writer);
  FakeScope scope;
  // The chart in the subfolder passes only because it is listed here; its neighbour
  // "Other.quillora" in the same subfolder is refused.
  scope.allowed = {"/elsewhere/Picked.quillora", "/home/a/Documents/Quillora/sub/Deep.quillora"};
  // A forbidden path is refused even though it lies directly in the charts folder.
  scope.forbidden = {"/home/a/Documents/Quillora/Denied.quillora"};
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"/home/a/Documents/Quillora/Bunny.quillora", true},
      {"/home/a/Documents//Quillora/Bunny.QUILLORA", true},
      {"/home/a/Documents/Quillora/Bunny.pdf", false},
      {"/home/a/Documents/Quillora/sub/Other.quillora", false},
      {"/home/a/Documents/Quillora/sub/Deep.quillora", true},
      {"/elsewhere/Picked.quillora", true},
      {"/home/a/Documents/Quillora/Denied.quillora", false},
      {"/home/a/Documents/Quillora/../Quillora/Bunny.quillora", false},
      {"Quillora/Bunny.quillora", false},
  };
  for (const auto& c : cases) EXPECT_EQ(chart_path_allowed(c.path, &scope, charts), c.allowed) << c.path;
  // Without a scope the rule for the charts folder still applies by itself; with no charts folder
  // either, nothing is allowed.
  EXPECT_TRUE(chart_path_allowed("/home/a/Documents/Quillora/Bunny.quillora", nullptr, charts));

  ChartsFolder nowhere(std::nullopt, std::nullopt, writer);
  EXPECT_FALSE(chart_path_allowed("/home/a/Documents/Quillora/Bunny.quillora", nullptr, nowhere));
}
