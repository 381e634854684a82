// The capability's path scopes as the page meets them: through plugin:fs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "lib/capability.hpp"
#include "plugins/fs_plugin.hpp"
#include "plugins/path_plugin.hpp"
#include "calls.hpp"

using namespace quillora_lib;
using namespace quillora_lib::plugins;
namespace fs = std::filesystem;

namespace {

class ScopeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ql-scope-table-XXXXXX";
    base = mkdtemp(tmpl);
    paths.config_dir = (base / "config/app").string();
    paths.local_data_dir = (base / "data/app").string();
    paths.documents_dir = (base / "home/Documents").string();
    for (const auto& d : {paths.config_dir, paths.local_data_dir, paths.documents_dir})
      fs::create_directories(d);
    fs::create_directories(base / "outside");
    std::ofstream(base / "outside/secret.txt") << "secret";
    capability = std::make_unique<Capability>(
        default_capability(config::build_app_config({"1.0.2", "maker.example", "u.example", "", ""}), paths));
    plugin = std::make_unique<FsPlugin>(
        [this](const std::string& op, const std::string& path) { return capability->path_allowed(op, path); }, nullptr);
    folders.config = paths.config_dir;
    folders.local_data = paths.local_data_dir;
    plugin->set_base_dirs([this](const std::string& name) { return well_known_folder(folders, name); });
    plugin->register_operations(dispatcher);
  }
  void TearDown() override {
    plugin.reset();
    fs::remove_all(base);
  }

  CommandReply call(const std::string& op, Json args) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call("plugin:fs|" + op, std::move(args)));
  }
  CommandReply write(const std::string& path, const std::string& text) {
    return quillora_test::answer_of(dispatcher, quillora_test::raw_call("plugin:fs|write_text_file", path, text));
  }
  static bool refused(const CommandReply& r) {
    return !r.ok() && r.json.is_string() &&
           r.json.get<std::string>().find("is not in the allowed scope") != std::string::npos;
  }

  fs::path base;
  AppPaths paths;
  WellKnownFolders folders;
  std::unique_ptr<Capability> capability;
  WorkerPool pool{2};
  Dispatcher dispatcher{pool};
  std::unique_ptr<FsPlugin> plugin;
};

}  // namespace

TEST_F(ScopeTable, BothRootsAreTheirOwnButTheNativeRecordsAreRefused) {
  const std::string cfg = paths.config_dir, data = paths.local_data_dir;
  ASSERT_TRUE(write(cfg + "/settings.json", "{}").ok());
  EXPECT_TRUE(call("read_text_file", {{"path", cfg + "/settings.json"}}).ok());
  EXPECT_TRUE(call("read_file", {{"path", "settings.json"}, {"options", {{"baseDir", "AppConfig"}}}}).ok());
  ASSERT_TRUE(call("mkdir", {{"path", data + "/logs"}}).ok());
  EXPECT_TRUE(call("read_dir", {{"path", data}}).ok());

  for (const auto& root : {cfg, data}) {
    for (const std::string name :
         {"file-access.json", "charts-folder.json", ".file-access.json.ql-tmp-7", ".charts-folder.json.ql-tmp-x"}) {
      std::ofstream(root + "/" + name) << "{}";
      EXPECT_TRUE(refused(call("read_text_file", {{"path", root + "/" + name}}))) << root << "/" << name;
      EXPECT_TRUE(refused(write(root + "/" + name, "forged"))) << root << "/" << name;
      EXPECT_TRUE(refused(call("remove", {{"path", root + "/" + name}}))) << root << "/" << name;
    }
    EXPECT_TRUE(refused(call("read_file", {{"path", root + "/logs/../file-access.json"}})));
    EXPECT_TRUE(refused(call("rename", {{"oldPath", root + "/x.json"}, {"newPath", root + "/charts-folder.json"}})));
  }
  // A neighbour of the records is an ordinary file.
  EXPECT_TRUE(write(data + "/file-access.json.bak", "{}").ok());
}

TEST_F(ScopeTable, LinksAndDotsCannotLeaveTheRoots) {
  const std::string cfg = paths.config_dir;
  fs::create_symlink(base / "outside/secret.txt", fs::path(cfg) / "secret-link");
  fs::create_directory_symlink(base / "outside", fs::path(cfg) / "outside-link");
  EXPECT_TRUE(refused(call("read_file", {{"path", cfg + "/secret-link"}})));
  EXPECT_TRUE(refused(call("read_dir", {{"path", cfg + "/outside-link"}})));
  EXPECT_TRUE(refused(write(cfg + "/outside-link/new.txt", "x")));
  EXPECT_FALSE(fs::exists(base / "outside/new.txt"));
  EXPECT_TRUE(refused(call("read_file", {{"path", cfg + "/../../outside/secret.txt"}})));
  EXPECT_TRUE(refused(call("read_file", {{"path", "../../../outside/secret.txt"}, {"options", {{"baseDir", "AppConfig"}}}})));
}

TEST_F(ScopeTable, TheDocumentsFolderOfTheProgramIsListableButNotWritable) {
  const std::string docs = paths.documents_dir, quillora = docs + "/Quillora";
  std::ofstream(docs + "/other.txt") << "not ours";
  EXPECT_FALSE(call("exists", {{"path", quillora}}).json.get<bool>());
  ASSERT_TRUE(call("mkdir", {{"path", quillora}}).ok());
  std::ofstream(quillora + "/chart.quillora") << "chart";
  EXPECT_TRUE(call("read_dir", {{"path", quillora}}).ok());
  EXPECT_TRUE(call("exists", {{"path", quillora + "/chart.quillora"}}).json.get<bool>());
  EXPECT_TRUE(call("stat", {{"path", quillora + "/chart.quillora"}}).ok());
  EXPECT_TRUE(call("read_file", {{"path", quillora + "/chart.quillora"}}).ok());

  EXPECT_TRUE(refused(write(quillora + "/chart.quillora", "overwritten")));
  EXPECT_TRUE(refused(call("remove", {{"path", quillora + "/chart.quillora"}})));
  EXPECT_TRUE(refused(call("mkdir", {{"path", quillora + "/sub"}})));
  EXPECT_TRUE(refused(call("read_dir", {{"path", docs}})));
  EXPECT_TRUE(refused(call("read_file", {{"path", docs + "/other.txt"}})));
  std::ifstream in(quillora + "/chart.quillora");
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "chart");
}

TEST_F(ScopeTable, AFileTheUserPickedIsReachableAloneAndErrorsNameTheSystemsReason) {
  std::string secret = (base / "outside/secret.txt").string();
  EXPECT_TRUE(refused(call("read_file", {{"path", secret}})));
  capability->file_scope().allow_file(secret);
  EXPECT_TRUE(call("read_file", {{"path", secret}}).ok());
  std::ofstream(base / "outside/neighbour.txt") << "n";
  EXPECT_TRUE(refused(call("read_file", {{"path", (base / "outside/neighbour.txt").string()}})));

  auto missing = call("read_file", {{"path", paths.config_dir + "/none.json"}});
  ASSERT_FALSE(missing.ok());
  std::string text = missing.json.get<std::string>();
  EXPECT_NE(text.find("No such file or directory (os error 2)"), std::string::npos) << text;
}
