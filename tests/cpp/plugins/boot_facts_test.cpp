#include "plugins/boot_facts.hpp"

#include <gtest/gtest.h>

namespace quillora_lib::plugins {
namespace {

// The facts as the page reads them back out of the script.
Json read_back(const std::string& script) {
  const std::string open = "JSON.parse(";
  auto begin = script.find(open);
  auto end = script.rfind("));");
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  std::string literal = script.substr(begin + open.size(), end - begin - open.size());
  return Json::parse(Json::parse(literal).get<std::string>());
}

TEST(BootFacts, NameTheSystemTheVersionAndTheFoldersThePageAsksFor) {
  WellKnownFolders folders;
  folders.config = "/home/a/.config/quillora";
  folders.local_data = "/home/a/.local/share/quillora";
  folders.home = "/home/a";
  folders.temp = "/tmp";
  Json facts = boot_facts(folders, "1.0.2");
  EXPECT_EQ(facts["os"], platform_info_answer()["os"]);
  EXPECT_EQ(facts["version"], "1.0.2");
  // A folder that is not known is left out (the page asks for it), and none but these four travel.
  EXPECT_EQ(facts["folders"], (Json{{"AppConfig", "/home/a/.config/quillora"},
                                    {"AppLocalData", "/home/a/.local/share/quillora"},
                                    {"Home", "/home/a"}}));
}

TEST(BootFacts, ScriptCarriesAnyFolderTextIntact) {
  WellKnownFolders folders;
  // Quotes, a backslash, a script end tag, a line separator and a newline.
  folders.home = "/home/\"o'neil\"\\x</script>\xE2\x80\xA8\n";
  folders.config = std::string("/bad/\xFF/utf8");
  std::string script = boot_facts_script(boot_facts(folders, "1.0.2"));
  EXPECT_EQ(script.find('\n'), std::string::npos);
  Json back = read_back(script);
  EXPECT_EQ(back["folders"]["Home"], folders.home);
  // Text that is not UTF-8 is replaced, not a reason to stop the start.
  EXPECT_EQ(back["folders"]["AppConfig"], "/bad/\xEF\xBF\xBD/utf8");
}

}  // namespace
}  // namespace quillora_lib::plugins
