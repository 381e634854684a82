/*
 * Pins down edge cases of the text helpers: strict percent decoding that refuses bad input beside
 * a lenient form that keeps it, path comparison and splitting, and UTF-8 decoding that marks
 * ill-formed bytes with U+FFFD. The tests share no state, so their order does not matter.
 */
#include "lib/path_text.hpp"
#include "lib/percent_text.hpp"
#include "lib/utf8_text.hpp"

#include <gtest/gtest.h>

using namespace quillora_lib;

TEST(PathText, PercentDecoding) {
  EXPECT_EQ(percent_decode("%2FUsers%2Fa%2FDocuments%2FQuillora%2FBunny.quillora"),
            "/Users/a/Documents/Quillora/Bunny.quillora");
  EXPECT_EQ(percent_decode("a+b%2fc%C3%A9"), "a+b/c\xC3\xA9");
  EXPECT_EQ(percent_decode(""), "");
  // The first three are broken escapes; the last three decode to bytes that are not UTF-8,
  // "%ED%A0%80" being an encoded surrogate.
  for (const char* bad : {"abc%2", "%", "x%zz", "%C3", "%FF%FE", "%ED%A0%80"})
    EXPECT_EQ(percent_decode(bad), std::nullopt) << bad;
}

TEST(PathText, ComponentsAndNames) {
  EXPECT_TRUE(same_path("/a/b", "/a//b"));
  EXPECT_TRUE(same_path("/a/b", "/a/./b/"));
  EXPECT_FALSE(same_path("/a/b", "/a/B"));
  EXPECT_FALSE(same_path("./a", "a/."));
  EXPECT_TRUE(has_parent_dir("/a/../b"));
  EXPECT_FALSE(has_parent_dir("/a/..b"));

  struct Case {
    const char* path;
    std::optional<std::string> ext;
  } cases[] = {
      {"/a/Bunny.quillora", "quillora"}, {"/a/b.tar.gz", "gz"}, {"/a/.csv", std::nullopt},
      {"/a/name.", ""},                  {"/a/noext", std::nullopt}, {"/a/..", std::nullopt},
      {"/a/b.x/", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_of(c.path), c.ext) << c.path;
  EXPECT_EQ(parent_of("/a/b/c.quillora"), "/a/b");
  EXPECT_EQ(parent_of("/c.quillora"), "/");
  // The literals are split because a hex escape takes in every hex digit after it, and "b" is one.
  EXPECT_EQ(to_text_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(PercentText, TheLenientFormKeepsMalformedEscapesAndBytes) {
  EXPECT_EQ(percent_decode_lenient("a%20b%zz%2"), "a b%zz%2");
  EXPECT_EQ(percent_decode_lenient("%FF"), "\xFF");
}

TEST(PathText, LexicallyPlainTakesDotPartsAwayWithoutLookingAtTheDisk) {
  struct Case {
    const char* path;
    const char* plain;
  } cases[] = {
      {"/a/./b/../c.quillora", "/a/c.quillora"},
      {"/a//b/./", "/a/b"},
      {"/../../x", "/x"},
      {"/", "/"},
      {"/..", "/"},
      {"relative/../x", "relative/../x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lexically_plain(c.path), c.plain) << c.path;
}

TEST(Utf8Text, CodePointsMarkEachIllFormedPartAsTheLossyTextDoes) {
  EXPECT_EQ(code_points("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(code_points("a\xE2\x82"), (std::u32string{U'a', 0xFFFD}));
  // C0 and AF are each ill-formed alone, so two marks; the cut-off E2 82 above is one part and
  // gives one.
  EXPECT_EQ(code_points("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));
}
