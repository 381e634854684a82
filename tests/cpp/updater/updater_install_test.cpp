// The install-folder swap in temporary folders: what lands where, what a
// refused archive leaves (nothing), and the rollback when a rename fails
// (failures come from a seam, since the tests may run as root).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lib/resource_table.hpp"
#include "plugins/calls.hpp"
#include "updater/archive_fixture.hpp"
#include "updater/commands.hpp"
#include "updater/install.hpp"
#include "updater/minisign_keys.hpp"

using namespace quillora_lib;
using namespace quillora_lib::updater;
namespace fs = std::filesystem;
using quillora_test::make_tar_gz;
using quillora_test::read_whole;
using quillora_test::release_entries;
using quillora_test::TarEntry;

namespace {

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ql-install-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    target = root / "Quillora";
    fs::create_directories(target / "bin");
    std::ofstream(target / kInstallMarker) << "";
    std::ofstream(target / "bin" / "quillora") << "old program";
    fs::permissions(target / "bin" / "quillora", fs::perms::owner_all);
    std::ofstream(target / "old-only.txt") << "1.0.2";
  }
  void TearDown() override { fs::remove_all(root); }

  std::optional<Error> install(const std::string& archive, const InstallSteps& steps = system_install_steps()) {
    return install_archive({target, target / "bin" / "quillora", archive}, steps, lock);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  bool old_in_place() const { return fs::exists(target / "old-only.txt") && read_whole(target / "bin/quillora") == "old program"; }

  fs::path root, target;
  std::mutex lock;
};

std::string text_of(const std::optional<Error>& e) { return e ? e->text() : "installed"; }

}  // namespace

TEST_F(Install, SwapsInTheNewFolderAndParksTheOldUntilTheNewVersionStarts) {
  auto entries = release_entries("Quillora 2", "1.0.3");
  entries.push_back({"Quillora 2/bin/helper", "x", 06755});
  ASSERT_EQ(text_of(install(make_tar_gz(entries))), "installed");
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
  EXPECT_FALSE(fs::exists(target / "old-only.txt"));
  EXPECT_EQ(names(), (std::vector<std::string>{".Quillora.update-old", "Quillora"}));
  EXPECT_EQ(read_whole(root / ".Quillora.update-old/old-only.txt"), "1.0.2");
  struct stat st {};
  ASSERT_EQ(::stat((target / "bin/helper").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u) << "set-id bits are dropped";

  // The new version's start removes the parked copy; a folder without the marker stays.
  fs::create_directories(root / ".Quillora.update-old-4");
  remove_parked_copies(target);
  EXPECT_EQ(names(), (std::vector<std::string>{".Quillora.update-old-4", "Quillora"}));
}

TEST_F(Install, RefusedArchivesLeaveTheFolderAsItWas) {
  auto with = [](std::vector<TarEntry> extra, bool program = true) {
    auto entries = release_entries("q", "1.0.3");
    if (!program) entries.erase(entries.begin() + 3);
    for (auto& e : extra) entries.push_back(e);
    return make_tar_gz(entries);
  };
  std::string truncated = with({});
  truncated.resize(truncated.size() / 2);
  struct Case {
    const char* what;
    std::string archive;
    const char* starts;
  } cases[] = {
      {"not gzip", "plain bytes", "the update archive is"},
      {"cut short", truncated, "the update archive is"},
      {"an absolute path", with({{"/etc/evil", "x"}}), "an archive entry has an absolute path"},
      {"a path leaving the folder", with({{"q/../../evil", "x"}}), "an archive entry leaves its folder"},
      {"a symbolic link", with({{"q/link", "", 0777, AE_IFLNK, "/etc/passwd"}}), "the update archive holds an entry"},
      {"a hard link", with({{"q/hard", "", 0644, AE_IFREG, "", "q/share/version.txt"}}), "the update archive holds an entry"},
      {"a fifo", with({{"q/fifo", "", 0644, AE_IFIFO}}), "the update archive holds an entry"},
      {"a name twice", with({{"q/share/version.txt", "again"}}), "File exists"},
      {"no program", with({}, false), "the update archive does not hold the program at bin/quillora"},
      {"a program that cannot run", with({{"q/bin/quillora", "x", 0644}}), "File exists"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(install(c.archive)).rfind(c.starts, 0), 0u) << c.what << ": " << text_of(install(c.archive));
    EXPECT_TRUE(old_in_place()) << c.what;
    EXPECT_EQ(names(), std::vector<std::string>{"Quillora"}) << c.what;
    EXPECT_FALSE(fs::exists(root / "evil") || fs::exists("/etc/evil")) << c.what;
  }
  auto unmarked = release_entries("q", "1.0.3");
  unmarked.erase(unmarked.begin() + 1);
  EXPECT_EQ(text_of(install(make_tar_gz(unmarked))).rfind("the update archive does not carry the install marker", 0), 0u);

  // A program outside an install folder of its own is never swapped.
  fs::remove(target / kInstallMarker);
  EXPECT_EQ(text_of(install(with({}))),
            "Failed to move the new app into place: the program is not in its own install folder");
  EXPECT_TRUE(old_in_place());
}

TEST_F(Install, AFolderLeftParkedByACutInstallIsPutBackFirst) {
  fs::rename(target, root / ".Quillora.update-old-3");
  ASSERT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.3")))), "installed");
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
  EXPECT_EQ(read_whole(root / ".Quillora.update-old/old-only.txt"), "1.0.2");
}

TEST_F(Install, RenameFailuresRollBackOrNameWhereTheOldFolderIs) {
  const std::string archive = make_tar_gz(release_entries("q", "1.0.3"));
  const fs::path parked = root / ".Quillora.update-old";
  const fs::path staged = root / ".Quillora.update-new";
  auto failing = [&](std::function<bool(const fs::path&, const fs::path&)> fails) {
    InstallSteps steps = system_install_steps();
    auto rename = steps.rename;
    steps.rename = [rename, fails](const fs::path& from, const fs::path& to) {
      return fails(from, to) ? std::error_code(EXDEV, std::generic_category()) : rename(from, to);
    };
    return steps;
  };

  // The new folder cannot move in: the old one goes back, the first failure answers.
  EXPECT_EQ(text_of(install(archive, failing([&](auto& from, auto&) { return from == staged; }))),
            "Invalid cross-device link (os error 18)");
  EXPECT_TRUE(old_in_place());
  EXPECT_EQ(names(), std::vector<std::string>{"Quillora"});

  // Neither moves: the text says where the old folder is kept.
  auto text = text_of(install(archive, failing([&](auto& from, auto&) { return from == staged || from == parked; })));
  EXPECT_EQ(text, "could not move the new app into place (Invalid cross-device link (os error 18)) and could not put "
                  "the previous one back (Invalid cross-device link (os error 18)); it is kept at " +
                      parked.string());
  EXPECT_TRUE(fs::exists(parked / "old-only.txt"));
  // The next install puts it back first.
  ASSERT_EQ(text_of(install(archive)), "installed");
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
}

TEST_F(Install, AParkedFolderThatCannotBeDeletedIsAvoided) {
  const fs::path parked = root / ".Quillora.update-old";
  fs::create_directories(parked);
  InstallSteps steps = system_install_steps();
  steps.remove_all = [](const fs::path&) { return std::error_code(EBUSY, std::generic_category()); };
  ASSERT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.3")), steps)), "installed");
  EXPECT_TRUE(fs::exists(root / ".Quillora.update-old-1/old-only.txt"));

  // With every numbered name taken, the parked name itself (the rename fails onto a folder that is not empty).
  fs::remove_all(root / ".Quillora.update-old-1");
  std::ofstream(parked / "stuck") << "";
  for (int n = 1; n <= 99; ++n) fs::create_directories(numbered_path(parked, n));
  EXPECT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.4")), steps)).rfind("Directory not empty", 0), 0u);
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
}

TEST_F(Install, OneAtATimeAndAFolderNotWritableSaysSo) {
  {
    std::lock_guard running(lock);
    EXPECT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.3")))), "an update install is already running");
  }
  InstallSteps steps = system_install_steps();
  steps.make_folder = [](const fs::path&) { return std::error_code(EACCES, std::generic_category()); };
  EXPECT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.3")), steps)),
            "Failed to move the new app into place: the install folder is not writable (permission denied)");
  EXPECT_TRUE(old_in_place());
}

TEST_F(Install, TheInstallCommandClosesTheBytesOnlyOnceInstalled) {
  ManagedStates states;
  auto state = std::make_shared<UpdaterState>();
  state->program = (target / "bin/quillora").string();
  states.manage(state);
  auto resources = std::make_shared<ResourceTable>();
  states.manage(resources);
  struct : ChannelSink {
    void deliver(std::uint32_t, std::uint64_t, const Json&) override {}
  } channels;
  WorkerPool pool{2};
  Dispatcher dispatcher{pool};
  register_updater_commands(dispatcher, states, pool, channels);

  auto update = std::make_shared<Update>();
  update->extract_path = target.string();
  const ResourceId update_rid = resources->add(update);
  auto bytes = std::make_shared<DownloadedBytes>();
  bytes->bytes = "not an archive";
  const ResourceId bytes_rid = resources->add(bytes);
  auto install_call = [&](Json args) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call("plugin:updater|install", std::move(args)));
  };
  const Json args{{"updateRid", update_rid}, {"bytesRid", bytes_rid}, {"restartAfterInstall", true}};

  EXPECT_FALSE(install_call(args).ok());
  EXPECT_TRUE(resources->get<DownloadedBytes>(bytes_rid)) << "kept for another try";
  bytes->bytes = make_tar_gz(release_entries("q", "1.0.3"));
  auto done = install_call(args);
  ASSERT_TRUE(done.ok()) << done.json;
  EXPECT_TRUE(done.json.is_null());
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
  EXPECT_EQ(install_call(args).json, "The resource id " + std::to_string(bytes_rid) + " is invalid.");
  EXPECT_TRUE(resources->get<Update>(update_rid)) << "the Update stays";
  EXPECT_EQ(install_call({{"updateRid", bytes_rid + 7}, {"bytesRid", bytes_rid}}).json,
            "The resource id " + std::to_string(bytes_rid + 7) + " is invalid.");
}
