// The capability's path scopes as the page meets them: through plugin:fs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "lib/capability.hpp"
#include "plugins/fs_plugin.hpp"
#include "plugins/path_plugin.hpp"
#include "calls.hpp"

using namespace quillora_lib;
using namespace quillora_lib::plugins;
namespace fs = std::filesystem;

namespace {

// Joins a real Capability to FsPlugin over a throwaway tree: config, data and documents folders
// that the default capability knows, and an "outside" folder that it does not. Tests often create
// files directly with the standard library, so that a refusal cannot be mistaken for a missing
// file.
class ScopeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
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
    // The capability is asked on each check, so a grant that a test adds later through
    // file_scope() counts from the next call.
    plugin = std::make_unique<FsPlugin>(
        [this](const std::string& op, const std::string& path, FinalLink final, PathReach reach) {
          return capability->checked_path(op, path, final, reach);
        },
        nullptr);
    folders.config = paths.config_dir;
    folders.local_data = paths.local_data_dir;
    // Turns a "baseDir" name such as "AppConfig" into a folder. Only the two folders set above are
    // known here.
    plugin->set_base_dirs([this](const std::string& name) { return well_known_folder(folders, name); });
    plugin->register_operations(dispatcher);
  }
  void TearDown() override {
    // Dropped before the tree is deleted, while the capability its function uses still exists.
    plugin.reset();
    fs::remove_all(base);
  }

  CommandReply call(const std::string& op, Json args) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call("plugin:fs|" + op, std::move(args)));
  }
  CommandReply write(const std::string& path, const std::string& text) {
    return quillora_test::answer_of(dispatcher, quillora_test::raw_call("plugin:fs|write_text_file", path, text));
  }
  // Tells a refusal by the scope from an error of the system. A missing file also fails, so
  // checking only ok() could pass for the wrong reason.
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
  // The relative path is joined to the config folder, so this reads the same file as the line
  // above.
  EXPECT_TRUE(call("read_file", {{"path", "settings.json"}, {"options", {{"baseDir", "AppConfig"}}}}).ok());
  ASSERT_TRUE(call("mkdir", {{"path", data + "/logs"}}).ok());
  EXPECT_TRUE(call("read_dir", {{"path", data}}).ok());

  // Both record names are tried in both roots, together with temporary names built from them,
  // because a temporary file that is later renamed would be another way to a record.
  for (const auto& root : {cfg, data}) {
    for (const std::string name :
         {"file-access.json", "charts-folder.json", ".file-access.json.ql-tmp-7", ".charts-folder.json.ql-tmp-x"}) {
      // Created directly, so the file exists and the read below can fail only through the scope.
      std::ofstream(root + "/" + name) << "{}";
      EXPECT_TRUE(refused(call("read_text_file", {{"path", root + "/" + name}}))) << root << "/" << name;
      EXPECT_TRUE(refused(write(root + "/" + name, "forged"))) << root << "/" << name;
      EXPECT_TRUE(refused(call("remove", {{"path", root + "/" + name}}))) << root << "/" << name;
    }
    // The dots are worked out before the names are compared; otherwise the path would look like
    // something below "logs".
    EXPECT_TRUE(refused(call("read_file", {{"path", root + "/logs/../file-access.json"}})));
    // x.json was never created, yet the answer is a scope refusal, so the target is checked before
    // the system is asked to move anything.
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
  // Looks at the disk as well, since a refusal that came after the file was made would be too
  // late.
  EXPECT_FALSE(fs::exists(base / "outside/new.txt"));
  // From config/app two steps up reach the base folder, so this path names the real secret file.
  // The next one climbs a step further and leaves the base folder altogether.
  EXPECT_TRUE(refused(call("read_file", {{"path", cfg + "/../../outside/secret.txt"}})));
  EXPECT_TRUE(refused(call("read_file", {{"path", "../../../outside/secret.txt"}, {"options", {{"baseDir", "AppConfig"}}}})));
}

TEST_F(ScopeTable, TheDocumentsFolderOfTheProgramIsListableButNotWritable) {
  const std::string docs = paths.documents_dir, quillora = docs + "/Quillora";
  std::ofstream(docs + "/other.txt") << "not ours";
  // Asking about the folder is allowed before it exists, and the answer is a plain false rather
  // than a refusal.
  EXPECT_FALSE(call("exists", {{"path", quillora}}).json.get<bool>());
  // Creating this one folder is permitted, while a folder inside it is refused further down.
  ASSERT_TRUE(call("mkdir", {{"path", quillora}}).ok());
  // Written directly, because the plugin refuses writes here.
  std::ofstream(quillora + "/chart.quillora") << "chart";
  EXPECT_TRUE(call("read_dir", {{"path", quillora}}).ok());
  EXPECT_TRUE(call("exists", {{"path", quillora + "/chart.quillora"}}).json.get<bool>());
  EXPECT_TRUE(call("stat", {{"path", quillora + "/chart.quillora"}}).ok());
  EXPECT_TRUE(call("read_file", {{"path", quillora + "/chart.quillora"}}).ok());

  EXPECT_TRUE(refused(write(quillora + "/chart.quillora", "overwritten")));
  EXPECT_TRUE(refused(call("remove", {{"path", quillora + "/chart.quillora"}})));
  EXPECT_TRUE(refused(call("mkdir", {{"path", quillora + "/sub"}})));
  // The grant does not extend upwards: the documents folder itself cannot be listed, nor its other
  // files read.
  EXPECT_TRUE(refused(call("read_dir", {{"path", docs}})));
  EXPECT_TRUE(refused(call("read_file", {{"path", docs + "/other.txt"}})));
  // Confirms that the refused write and remove left the content as it was.
  std::ifstream in(quillora + "/chart.quillora");
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "chart");
}

TEST_F(ScopeTable, AFileTheUserPickedIsReachableAloneAndErrorsNameTheSystemsReason) {
  std::string secret = (base / "outside/secret.txt").string();
  EXPECT_TRUE(refused(call("read_file", {{"path", secret}})));
  // The same path was refused a moment ago, so this grant alone makes the difference.
  capability->file_scope().allow_file(secret);
  EXPECT_TRUE(call("read_file", {{"path", secret}}).ok());
  std::ofstream(base / "outside/neighbour.txt") << "n";
  // The neighbour exists in the same folder, which shows that the grant covers one file and not
  // the folder around it.
  EXPECT_TRUE(refused(call("read_file", {{"path", (base / "outside/neighbour.txt").string()}})));

  // Inside the scope a missing file reports the system's own reason, unlike the refusals above.
  auto missing = call("read_file", {{"path", paths.config_dir + "/none.json"}});
  ASSERT_FALSE(missing.ok());
  std::string text = missing.json.get<std::string>();
  EXPECT_NE(text.find("No such file or directory (os error 2)"), std::string::npos) << text;
}

TEST_F(ScopeTable, LinksInsideTheRootsNeverLeadOutOfThem) {
  const fs::path cfg = paths.config_dir, outside = base / "outside";
  // A missing target cannot be resolved to a real path, yet opening the link with create would
  // make the file outside. The check must therefore notice the link itself.
  fs::create_symlink(outside / "planted.txt", cfg / "dangling");   // its target does not exist yet
  fs::create_symlink(outside / "secret.txt", cfg / "to-secret");
  fs::create_directory_symlink(outside, cfg / "to-outside");
  std::ofstream(cfg / "inner.txt") << "inner";
  fs::create_symlink(cfg / "inner.txt", cfg / "to-inner");

  // Each call is wrapped in a function so that it runs inside the loop, where a failure can print
  // its description.
  struct Case {
    const char* what;
    std::function<CommandReply()> call;
  } refusals[] = {
      {"write through a dangling link", [&] { return write((cfg / "dangling").string(), "x"); }},
      {"append through a dangling link",
       [&] {
         return quillora_test::answer_of(dispatcher, quillora_test::raw_call("plugin:fs|write_file",
                                                                             (cfg / "dangling").string(), "x",
                                                                             {{"append", true}}));
       }},
      {"create through a dangling link", [&] { return call("create", {{"path", (cfg / "dangling").string()}}); }},
      {"open for writing through a dangling link",
       [&] {
         return call("open", {{"path", (cfg / "dangling").string()}, {"options", {{"write", true}, {"create", true}}}});
       }},
      {"read through a link to outside", [&] { return call("read_file", {{"path", (cfg / "to-secret").string()}}); }},
      {"stat through a link to outside", [&] { return call("stat", {{"path", (cfg / "to-secret").string()}}); }},
      {"mkdir below a folder link", [&] { return call("mkdir", {{"path", (cfg / "to-outside/made").string()}}); }},
      {"recursive mkdir below a folder link",
       [&] {
         // With the recursive option, a missing parent would be created as well, so "a" is checked
         // for afterwards and not just "a/b".
         return call("mkdir", {{"path", (cfg / "to-outside/a/b").string()}, {"options", {{"recursive", true}}}});
       }},
  };
  for (auto& c : refusals) {
    auto r = c.call();
    // Any failure will do here, whether from the scope or from opening the file; the checks after
    // the loop prove that nothing was created.
    EXPECT_FALSE(r.ok()) << c.what;
  }
  EXPECT_FALSE(fs::exists(outside / "planted.txt"));
  EXPECT_FALSE(fs::exists(outside / "made"));
  EXPECT_FALSE(fs::exists(outside / "a"));

  // A link whose target is inside the roots is followed like any path there.
  EXPECT_EQ(call("read_file", {{"path", (cfg / "to-inner").string()}}).ok(), true);
  // lstat, remove and rename act on the link itself, never on its target.
  auto link_status = call("lstat", {{"path", (cfg / "to-secret").string()}});
  ASSERT_TRUE(link_status.ok()) << link_status.json;
  EXPECT_TRUE(link_status.json["isSymlink"].get<bool>());
  // The link points outside, but both of its names lie in the config folder. It must still be a
  // link afterwards, not a copy of the secret.
  EXPECT_TRUE(call("rename", {{"oldPath", (cfg / "to-secret").string()}, {"newPath", (cfg / "moved").string()}}).ok());
  EXPECT_TRUE(fs::is_symlink(cfg / "moved"));
  EXPECT_TRUE(call("remove", {{"path", (cfg / "moved").string()}}).ok());
  // Recursive removal is the risky case: followed through the link, it would empty the outside
  // folder. The secret must survive it.
  EXPECT_TRUE(call("remove", {{"path", (cfg / "to-outside").string()}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_TRUE(fs::exists(outside / "secret.txt"));
}

// A path can change between being checked and being opened. The reads race against a thread that
// keeps swapping the name, so that a check made on one file and an open of another would show up
// as leaked content.
TEST_F(ScopeTable, ALinkFlippedDuringReadsNeverHandsOverWhatItPointsTo) {
  const fs::path cfg = paths.config_dir, target = fs::path(paths.config_dir) / "flip.txt";
  std::ofstream(target) << "inside";
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    const fs::path link = cfg / "flip.link", plain = cfg / "flip.plain";
    std::ofstream(plain) << "inside";
    fs::create_symlink(base / "outside/secret.txt", link);
    // Round 0 moves the link onto flip.txt and makes a new link; round 1 moves the plain file over
    // it and writes a new plain one. A rename replaces its target in one step, so the name is
    // never absent once the file exists.
    for (int i = 0; !stop; ++i) {
      // Swap the name between a real file and a link to the secret.
      ::rename((i % 2 ? plain : link).c_str(), target.c_str());
      if (i % 2) std::ofstream(plain) << "inside";
      else fs::create_symlink(base / "outside/secret.txt", link);
    }
  });
  int leaked = 0;
  for (int i = 0; i < 400; ++i) {
    auto r = call("read_file", {{"path", target.string()}});
    // A failed read is acceptable while the link is in place. Only the secret's content counts as
    // a leak.
    if (r.ok() && std::string(r.bytes.begin(), r.bytes.end()) == "secret") ++leaked;
  }
  // Set before the join, or the thread would never leave its loop.
  stop = true;
  flipper.join();
  EXPECT_EQ(leaked, 0);
}

TEST_F(ScopeTable, RewritingAWholeFileKeepsItsPermissions) {
  const std::string file = paths.config_dir + "/private.json";
  std::ofstream(file) << "{}";
  // Owner read and write only, so a replacement file created with wider default permissions would
  // be noticed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write(file, "{\"a\":1}").ok());
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ScopeTable, ADirectContentsGrantStaysDirect) {
  const fs::path picked = base / "outside/picked", child = picked / "child";
  fs::create_directories(child / "deeper");
  std::ofstream(picked / "chart.quillora") << "c";
  std::ofstream(child / "deeper/hidden.txt") << "h";
  // Covers the folder and its direct entries. "child" is one of those entries, but what lies
  // inside it is not covered.
  capability->file_scope().allow_directory(picked.string(), /*recursive=*/false);

  EXPECT_TRUE(call("read_dir", {{"path", picked.string()}}).ok());
  EXPECT_TRUE(call("read_file", {{"path", (picked / "chart.quillora").string()}}).ok());
  // Both names are direct entries of the picked folder, so the rename stays within the grant.
  EXPECT_TRUE(call("rename", {{"oldPath", (picked / "chart.quillora").string()},
                              {"newPath", (picked / "renamed.quillora").string()}})
                  .ok());
  EXPECT_TRUE(call("watch", {{"paths", {(picked / "renamed.quillora").string()}}}).ok());

  // Listing, removing or moving "child" would reach "deeper", two levels below the grant, so each
  // is refused although "child" itself is a direct entry.
  EXPECT_TRUE(refused(call("read_dir", {{"path", child.string()}})));
  EXPECT_TRUE(refused(call("remove", {{"path", child.string()}, {"options", {{"recursive", true}}}})));
  EXPECT_TRUE(refused(call("watch", {{"paths", {child.string()}}, {"options", {{"recursive", true}}}})));
  // The folder is granted, but a recursive watch would also report changes from below "child".
  EXPECT_TRUE(refused(call("watch", {{"paths", {picked.string()}}, {"options", {{"recursive", true}}}})));
  EXPECT_TRUE(refused(call("rename", {{"oldPath", child.string()}, {"newPath", (picked / "moved").string()}})));
  EXPECT_TRUE(fs::exists(child / "deeper/hidden.txt"));
}

TEST_F(ScopeTable, AFolderHoldingDeniedNamesCannotBeMovedOrRemovedWhole) {
  // The forging route: move the local-data folder where the denial does not
  // reach, write the record there, move it back.
  const std::string data = paths.local_data_dir, cfg = paths.config_dir;
  // Just an ordinary file, so the refusals below do not depend on a record being present in the
  // folder.
  std::ofstream(data + "/recents.json") << "[]";
  EXPECT_TRUE(refused(call("rename", {{"oldPath", data}, {"newPath", cfg + "/moved"}})));
  EXPECT_TRUE(refused(call("remove", {{"path", data}, {"options", {{"recursive", true}}}})));
  // Both roots hold denied names, so the config folder is pinned in the same way as the data
  // folder.
  EXPECT_TRUE(refused(call("rename", {{"oldPath", cfg}, {"newPath", data + "/cfg"}})));
  EXPECT_TRUE(fs::exists(data + "/recents.json"));
  // A folder of the page's own inside the roots moves freely.
  ASSERT_TRUE(call("mkdir", {{"path", data + "/logs"}}).ok());
  std::ofstream(data + "/logs/a.log") << "a";
  // Moving between the roots is fine for a folder where no denied name applies, which shows that
  // the refusals above are not a ban on moving folders.
  EXPECT_TRUE(call("rename", {{"oldPath", data + "/logs"}, {"newPath", cfg + "/logs"}}).ok());
  EXPECT_TRUE(call("remove", {{"path", cfg + "/logs"}, {"options", {{"recursive", true}}}}).ok());
}
