// The install-folder swap in temporary folders: what lands where, what a
// refused archive leaves (nothing), and the rollback when a rename fails
// (failures come from a seam, since the tests may run as root).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Runs install_archive against a small made-up install built afresh for each test, and judges it
// by what the parent folder holds afterwards. SetUp lays down the old version; install() hands it
// an archive, either with the system's own steps or with one step replaced by a lambda that
// returns an error. Tests that go on to the next start-up then call settle_install_folder, which
// clears or restores the dot-named folders next to the target. The installs made directly share
// the fixture's lock, while the last test reaches the same code through the plugin command.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ql-install-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in the buffer it is given, so the pattern
    // has to be a writable string and not a literal.
    root = ::mkdtemp(pattern.data());
    target = root / "Quillora";
    fs::create_directories(target / "bin");
    std::ofstream(target / kInstallMarker) << "";
    std::ofstream(target / "bin" / "quillora") << "old program";
    fs::permissions(target / "bin" / "quillora", fs::perms::owner_all);
    // The archives do not carry this file, so its presence tells which version a folder holds.
    std::ofstream(target / "old-only.txt") << "1.0.2";
  }
  void TearDown() override { fs::remove_all(root); }

  // Success is an empty optional. The request leaves max_unpacked at its default; a test that
  // needs another cap fills an InstallRequest itself.
  std::optional<Error> install(const std::string& archive, const InstallSteps& steps = system_install_steps()) {
    return install_archive({target, target / "bin" / "quillora", archive}, steps, lock);
  }
  // Directory order is unspecified, so the names are sorted before they are compared with a
  // literal list; a leading dot sorts ahead of Q. Hidden names are included, which is how a
  // leftover staging folder shows up.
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

// Turns the empty optional into a word, so one string comparison covers success and a failing
// check prints the error text.
std::string text_of(const std::optional<Error>& e) { return e ? e->text() : "installed"; }

// lstat reports on a link itself, not on what it points to. The mask 07777 drops the file type and
// keeps the permission, set-id and sticky bits; a path that cannot be read gives 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST_F(Install, SwapsInTheNewFolderAndParksTheOldUntilTheNewVersionStarts) {
  // The top folder is called Quillora 2 while the target is Quillora, so the checks below also
  // prove that the archive's own folder name is dropped on the way.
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
  settle_install_folder(target, "bin/quillora");
  EXPECT_EQ(names(), (std::vector<std::string>{".Quillora.update-old-4", "Quillora"}));
}

TEST_F(Install, RefusedArchivesLeaveTheFolderAsItWas) {
  // Extras go after a complete release, so an extra with a name already used is a duplicate.
  // Without the program, entry 3 is erased, which relies on the order of release_entries.
  auto with = [](std::vector<TarEntry> extra, bool program = true) {
    auto entries = release_entries("q", "1.0.3");
    if (!program) entries.erase(entries.begin() + 3);
    for (auto& e : extra) entries.push_back(e);
    return make_tar_gz(entries);
  };
  std::string truncated = with({});
  truncated.resize(truncated.size() / 2);
  // A duplicate is refused with "File exists" whatever its mode, as the second bin/quillora with
  // 0644 shows. The last row's 4u << 20 is 4,194,304 zero bytes, which gzip shrinks by far more
  // than 100 times, so a tiny archive meets the ratio limit.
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
      {"a second top folder", with({{"other/bin/quillora", "x", 0755}}),
       "Failed to move the new app into place: the update archive holds more than one top folder (q, other)"},
      {"a file beside the top folder", with({{"README", "x"}}),
       "Failed to move the new app into place: the update archive holds more than one top folder (q, README)"},
      {"a program for another machine", make_tar_gz(release_entries("q", "1.0.3", 183)),
       "Failed to move the new app into place: the new program is built for AArch64, 64-bit, and this computer "
       "runs x86-64, 64-bit"},
      {"a program that is not a program", with({{"q/bin/quillora", "#!/bin/sh\n", 0755}}, false),
       "Failed to move the new app into place: the new program is not a program this computer can run"},
      {"more than 100 times its size", with({{"q/share/zeros", std::string(4u << 20, '\0')}}),
       "Failed to move the new app into place: the update archive unpacks to more than "},
  };
  for (const auto& c : cases) {
    // rfind with position 0 can match at index 0 alone, which makes it a starts-with test. The
    // streamed message is evaluated just when the check fails, so a passing row installs once.
    EXPECT_EQ(text_of(install(c.archive)).rfind(c.starts, 0), 0u) << c.what << ": " << text_of(install(c.archive));
    EXPECT_TRUE(old_in_place()) << c.what;
    EXPECT_EQ(names(), std::vector<std::string>{"Quillora"}) << c.what;
    // From a staging folder beside the target, q/../../evil would resolve to root/evil, so that is
    // the place to look.
    EXPECT_FALSE(fs::exists(root / "evil") || fs::exists("/etc/evil")) << c.what;
  }
  auto unmarked = release_entries("q", "1.0.3");
  // Entry 1 of release_entries is the install marker.
  unmarked.erase(unmarked.begin() + 1);
  EXPECT_EQ(text_of(install(make_tar_gz(unmarked))).rfind("the update archive does not carry the install marker", 0), 0u);

  // A program outside an install folder of its own is never swapped.
  fs::remove(target / kInstallMarker);
  EXPECT_EQ(text_of(install(with({}))),
            "Failed to move the new app into place: the program is not in its own install folder");
  EXPECT_TRUE(old_in_place());
}

TEST_F(Install, NothingIsWrittenWritableByOthersAndTheSizeCapHolds) {
  auto entries = release_entries("q", "1.0.3");
  // Entry 0 is the top folder itself, the one that becomes the target; the last mode check looks
  // at its write bits.
  entries[0].mode = 0777;
  entries.push_back({"q/lib/", "", 0777, AE_IFDIR});
  entries.push_back({"q/lib/open.so", "x", 0666});
  entries.push_back({"q/lib/run", "x", 0777});
  ASSERT_EQ(text_of(install(make_tar_gz(entries))), "installed");
  // The group and other write bits (022) are cleared and the rest stay: 0777 becomes 0755 and 0666
  // becomes 0644.
  EXPECT_EQ(mode_of(target / "lib"), 0755u);
  EXPECT_EQ(mode_of(target / "lib/open.so"), 0644u);
  EXPECT_EQ(mode_of(target / "lib/run"), 0755u);
  EXPECT_EQ(mode_of(target) & 022, 0u);

  // Past the byte cap (here lowered) the unpack stops and its folder goes.
  settle_install_folder(target, "bin/quillora");
  auto big = release_entries("q", "1.0.4");
  std::string noise(300000, '\0');
  // Spread-out values instead of zeros keep the archive from shrinking to almost nothing, so the
  // refusal comes from the byte cap (300000 bytes against 200000) and not from the ratio limit.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  big.push_back({"q/share/noise", noise});
  InstallRequest request{target, target / "bin/quillora", ""};
  const std::string archive = make_tar_gz(big);
  request.archive = archive;
  request.max_unpacked = 200000;
  EXPECT_EQ(text_of(install_archive(request, system_install_steps(), lock)),
            "Failed to move the new app into place: the update archive unpacks to more than 200000 bytes");
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
  EXPECT_EQ(names(), std::vector<std::string>{"Quillora"});
}

TEST_F(Install, AFolderLeftParkedByACutInstallIsPutBackFirst) {
  // This is the state after a cut between parking and replacing: no target, and the copy under a
  // numbered name. No start-up runs first, so the install has to restore the copy itself before it
  // parks it again under the plain name.
  fs::rename(target, root / ".Quillora.update-old-3");
  ASSERT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.3")))), "installed");
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
  EXPECT_EQ(read_whole(root / ".Quillora.update-old/old-only.txt"), "1.0.2");
}

TEST_F(Install, AFailedSwapChangesNothingAndAFailedParkingStillInstalls) {
  const std::string archive = make_tar_gz(release_entries("q", "1.0.3"));
  const fs::path staged = root / ".Quillora.update-new";
  const std::error_code exdev(EXDEV, std::generic_category());

  // The exchange itself fails: the old folder is untouched, nothing is left beside it.
  InstallSteps no_exchange = system_install_steps();
  // The exchange comes after the unpacking, so a full staging folder exists when it fails and has
  // to be removed for the names check to hold.
  no_exchange.exchange = [&](const fs::path&, const fs::path&) { return exdev; };
  EXPECT_EQ(text_of(install(archive, no_exchange)), "Invalid cross-device link (os error 18)");
  EXPECT_TRUE(old_in_place());
  EXPECT_EQ(names(), std::vector<std::string>{"Quillora"});

  // The old folder cannot be parked: the new one is in place all the same,
  // and the new version's start removes the old one from the staged name.
  InstallSteps no_parking = system_install_steps();
  // The original step is copied out before it is replaced; calling no_parking.rename from inside
  // the lambda would recurse into itself.
  auto rename = no_parking.rename;
  no_parking.rename = [&, rename](const fs::path& from, const fs::path& to) {
    // After the exchange the staged name holds the old folder, so a rename from there is the
    // parking step. Other renames go through.
    return from == staged ? exdev : rename(from, to);
  };
  ASSERT_EQ(text_of(install(archive, no_parking)), "installed");
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
  EXPECT_EQ(read_whole(staged / "old-only.txt"), "1.0.2");
  settle_install_folder(target, "bin/quillora");
  EXPECT_EQ(names(), std::vector<std::string>{"Quillora"});
}

// The install killed after every one of its steps, in a child process; then
// the next start-up. The install folder holds the old or the new program,
// whole, never neither, and the start-up leaves nothing else behind.
TEST_F(Install, KilledAtAnyStepTheOldOrTheNewProgramStarts) {
  auto entries = release_entries("q", "1.0.3");
  for (int i = 0; i < 3; ++i) entries.push_back({"q/share/part-" + std::to_string(i), "part"});
  const std::string archive = make_tar_gz(entries);
  std::vector<std::string> seen;
  for (int stop_at = 1;; ++stop_at) {
    // SetUp assigns root and target again, so each round has a new temporary folder and TearDown
    // removes the last one.
    fs::remove_all(root);
    SetUp();
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The child gets its own copy of memory, the mutex included, so dying in mid-install leaves
    // the parent's lock untouched. The folders on disk are shared, and they are what the parent
    // inspects.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      InstallSteps steps = system_install_steps();
      int count = 0;
      steps.reached = [&](std::string_view step) {
        // With stop_at 3 the first two steps return, and the third writes its name and kills the
        // process. SIGKILL runs no destructors or handlers, so no clean-up can hide a half-done
        // state.
        if (++count < stop_at) return;
        std::string line = std::string(step) + "\n";
        (void)!::write(pipe_fds[1], line.data(), line.size());
        ::kill(::getpid(), SIGKILL);
      };
      // The child must not return into the test runner, where TearDown would delete the folder the
      // parent is about to inspect; _exit prevents that.
      install(archive, steps);
      ::_exit(0);  // every step passed: the install ended on its own
    }
    ::close(pipe_fds[1]);
    char buffer[64] = {};
    // Blocks until the child reports a step or ends. With the parent's own write end closed, a
    // child that finishes without writing gives end of file, so n is 0 instead of the read
    // hanging.
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer - 1);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // The last byte is the newline the child added: "file" arrives as 5 bytes and is cut back to
    // 4.
    const std::string step = killed && n > 0 ? std::string(buffer, static_cast<std::size_t>(n) - 1) : "end";
    seen.push_back(step);

    settle_install_folder(target, "bin/quillora");
    ASSERT_TRUE(fs::is_regular_file(target / kInstallMarker)) << "stopped after " << step;
    const bool old_one = old_in_place();
    const bool new_one = fs::exists(target / "share/version.txt") && !fs::exists(target / "old-only.txt");
    EXPECT_TRUE(old_one != new_one) << "stopped after " << step;
    // The exchange is the turning point: a cut before it must bring back the old program, and a
    // cut from "exchanged" on must keep the new one.
    EXPECT_EQ(new_one, step == "exchanged" || step == "parked" || step == "end") << "stopped after " << step;
    EXPECT_EQ(names(), std::vector<std::string>{"Quillora"}) << "stopped after " << step;
    // The round in which the child outlives its steps is the last; the limit of 40 only bounds the
    // loop should that round not come.
    if (!killed) break;
    ASSERT_LT(stop_at, 40);
  }
  // Every step was a place to stop.
  for (const char* step : {"staged", "file", "unpacked", "exchanged", "parked", "end"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), step), seen.end()) << step;
}

TEST_F(Install, StartUpPutsBackAParkedCopyWhenTheInstallFolderIsGone) {
  // What an older two-step swap left: no install folder, the old one parked.
  fs::rename(target, root / ".Quillora.update-old");
  fs::create_directories(root / ".Quillora.update-new/bin");
  settle_install_folder(target, "bin/quillora");
  EXPECT_TRUE(old_in_place());
  EXPECT_EQ(names(), std::vector<std::string>{"Quillora"}) << "the half-unpacked folder goes once the program is back";

  // A parked copy without a whole program is neither put back nor removed.
  fs::rename(target, root / ".Quillora.update-old");
  // The marker is still there, so the missing program alone is what rules this copy out.
  fs::remove(root / ".Quillora.update-old/bin/quillora");
  settle_install_folder(target, "bin/quillora");
  EXPECT_EQ(names(), std::vector<std::string>{".Quillora.update-old"});
}

TEST_F(Install, AParkedFolderThatCannotBeDeletedIsAvoided) {
  const fs::path parked = root / ".Quillora.update-old";
  fs::create_directories(parked);
  InstallSteps steps = system_install_steps();
  // The parked name cannot be cleared, so the install has to move on to the first numbered one,
  // -1.
  steps.remove_all = [](const fs::path&) { return std::error_code(EBUSY, std::generic_category()); };
  ASSERT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.3")), steps)), "installed");
  EXPECT_TRUE(fs::exists(root / ".Quillora.update-old-1/old-only.txt"));

  // With every numbered name taken, the parked name itself: that rename
  // fails onto a folder that is not empty, the new version is in place all
  // the same and the old one waits under the staged name.
  fs::remove_all(root / ".Quillora.update-old-1");
  // POSIX rename may replace an empty folder, so a file is needed to make the rename onto the
  // parked name fail.
  std::ofstream(parked / "stuck") << "";
  for (int n = 1; n <= 99; ++n) fs::create_directories(numbered_path(parked, n));
  EXPECT_EQ(text_of(install(make_tar_gz(release_entries("q", "1.0.4")), steps)), "installed");
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.4");
  // The first half of this test installed 1.0.3, so that is now the old version.
  EXPECT_EQ(read_whole(root / ".Quillora.update-new/share/version.txt"), "1.0.3");
}

TEST_F(Install, OneAtATimeAndAFolderNotWritableSaysSo) {
  {
    std::lock_guard running(lock);
    // An install that finds the lock held gives up with this text instead of waiting for its turn.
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
  // The arguments come in by value, so the move empties a copy and the same args can be sent three
  // times below.
  auto install_call = [&](Json args) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call("plugin:updater|install", std::move(args)));
  };
  const Json args{{"updateRid", update_rid}, {"bytesRid", bytes_rid}, {"restartAfterInstall", true}};

  EXPECT_FALSE(install_call(args).ok());
  EXPECT_TRUE(resources->get<DownloadedBytes>(bytes_rid)) << "kept for another try";
  // Changes the object the table already holds through the shared pointer, so the same bytes_rid
  // now leads to a good archive.
  bytes->bytes = make_tar_gz(release_entries("q", "1.0.3"));
  auto done = install_call(args);
  ASSERT_TRUE(done.ok()) << done.json;
  EXPECT_TRUE(done.json.is_null());
  EXPECT_EQ(read_whole(target / "share/version.txt"), "1.0.3");
  EXPECT_EQ(install_call(args).json, "The resource id " + std::to_string(bytes_rid) + " is invalid.");
  EXPECT_TRUE(resources->get<Update>(update_rid)) << "the Update stays";
  // Both ids are invalid by now and the text names the update's, so that one is looked up first.
  EXPECT_EQ(install_call({{"updateRid", bytes_rid + 7}, {"bytesRid", bytes_rid}}).json,
            "The resource id " + std::to_string(bytes_rid + 7) + " is invalid.");
}
