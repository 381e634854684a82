/*
 * Runs the install-desktop-entry script in throwaway home folders and reads back what it wrote.
 * The script must succeed in each run, yet it installs only when a desktop session is announced
 * and the data folder already exists. The middle run checks the texts and files of a full
 * installation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lifecycle_fixtures.hpp"

namespace {

// Four steps up from this source file: lifecycle, cpp, tests, and then the root that holds
// scripts.
const std::string kScript =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
    "scripts/install-desktop-entry";

// Clears the desktop variables inherited from the machine running the tests before env is applied,
// so a case sees a desktop only if it names one. The single quotes keep spaces in paths together.
int run_script(const std::string& env, const std::string& binary) {
  std::string cmd = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION " + env + " '" + kScript + "' '" + binary +
                    "' >/dev/null";
  return std::system(cmd.c_str());
}

}  // namespace

TEST(DesktopEntry, InstalledOnlyWhenTheUserHasADesktop) {
  lifecycle_test::TempDir dir;
  std::filesystem::create_directories(dir.path() + "/data");
  std::string env = "HOME='" + dir.path() + "' XDG_CONFIG_HOME='" + dir.path() + "/config' XDG_DATA_HOME='" + dir.path() + "/data'";
  std::string entry = dir.path() + "/data/applications/com.fenwarder.quillora.desktop";

  ASSERT_EQ(run_script(env, "/opt/q/quillora"), 0);
  EXPECT_FALSE(std::filesystem::exists(entry));

  // The space calls for quotes in the Exec line, and the percent sign must be doubled there
  // because a single one starts a field code such as %U.
  ASSERT_EQ(run_script(env + " XDG_CURRENT_DESKTOP=GNOME", "/opt/my charts/100%/quillora"), 0);
  std::stringstream text;
  text << std::ifstream(entry).rdbuf();
  EXPECT_NE(text.str().find("\nExec=\"/opt/my charts/100%%/quillora\" %U\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\nMimeType=x-scheme-handler/quillora;application/x-quillora;\n"), std::string::npos);
  EXPECT_NE(text.str().find("\nIcon=com.fenwarder.quillora\n"), std::string::npos);
  EXPECT_NE(text.str().find("\nComment=Quillora - crochet & needlework graphing app\n"), std::string::npos);
  std::stringstream meta;
  meta << std::ifstream(dir.path() + "/data/metainfo/com.fenwarder.quillora.metainfo.xml").rdbuf();
  EXPECT_NE(meta.str().find("<developer id=\"com.fenwarder\">\n    <name>Fenwarder</name>"), std::string::npos) << meta.str();
  // The same summary as in the desktop entry, but XML needs the ampersand escaped.
  EXPECT_NE(meta.str().find("<summary>Quillora - crochet &amp; needlework graphing app</summary>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/icons/hicolor/scalable/apps/com.fenwarder.quillora.svg"));
  std::stringstream mime;
  mime << std::ifstream(dir.path() + "/data/mime/packages/com.fenwarder.quillora.xml").rdbuf();
  EXPECT_NE(mime.str().find("<glob pattern=\"*.quillora\""), std::string::npos) << mime.str();

  // Here a desktop is announced but its data folder is missing, and the script must not create it.
  lifecycle_test::TempDir no_data;
  ASSERT_EQ(run_script("HOME='" + no_data.path() + "' XDG_DATA_HOME='" + no_data.path() +
                           "/missing' XDG_CURRENT_DESKTOP=GNOME",
                       "/opt/q/quillora"),
            0);
  EXPECT_FALSE(std::filesystem::exists(no_data.path() + "/missing"));
}
