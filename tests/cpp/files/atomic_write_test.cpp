/*
 * Exercises saves that write a hidden temporary file beside the target and then rename it into
 * place, and the launch sweep that clears temporaries left by processes that are gone. A WriteSeam
 * holds the system calls as replaceable functions: a test swaps the step it wants to fail, slow
 * down or record, builds an AtomicWriter from the seam, writes, and then inspects the real folder
 * for content, permissions and leftovers. Writes to one target queue on a lock, and temporary
 * names come from one counter for the process, so tests can race threads and predict names. Two
 * tests fork a child and kill it, an ending no replaced call can imitate.
 */
#include "files/atomic_write.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "files/launch_sweep.hpp"
#include "files_fixture.hpp"

using namespace files_test;
using namespace std::chrono_literals;

namespace {

// A real seam whose pauses are recorded instead of slept.
struct RecordingSeam {
  // The constructor's functions keep a pointer to this object, so it must stay where it is and
  // outlive the writer that uses its seam. Steps not replaced here, such as write and fsync, stay
  // real.
  std::vector<long> pauses;
  std::vector<std::string> calls;
  std::mutex mutex;
  WriteSeam seam = WriteSeam::real();

  RecordingSeam() {
    // Returns at once, so a test of the full retry schedule takes no time and can compare the
    // exact waits in milliseconds.
    seam.pause = [this](std::chrono::milliseconds ms) { pauses.push_back(static_cast<long>(ms.count())); };
    // Both names are relative to the open folder, so the rename stays in that folder even if its
    // path changes meanwhile.
    seam.rename = [this](int folder, const char* from, const char* to) {
      log("rename");
      return ::renameat(folder, from, folder, to);
    };
    seam.sync_folder = [this](int fd) {
      log("sync_folder");
      return ::fsync(fd);
    };
  }
  // The lock lets steps running on several threads add to the list.
  void log(const char* what) {
    std::lock_guard hold(mutex);
    calls.emplace_back(what);
  }
};

// Ends like a failing system call: errno set and −1 returned. The writer reads the error the same
// way as from a real one.
int fail_with(int error) {
  errno = error;
  return -1;
}

}  // namespace

TEST(AtomicWrite, ReplacesTheTargetSyncsTheFolderAndLeavesNoTemporaryFile) {
  TempDir tmp;
  RecordingSeam rec;
  AtomicWriter writer(rec.seam);
  std::string target = tmp / "Bunny.quillora";
  // The last argument is the number of retries after the first rename attempt, so 3 allows four
  // attempts. An empty optional means the write succeeded.
  ASSERT_EQ(writer.write_atomic_retrying(target, bytes_of("first"), 3), std::nullopt);
  ASSERT_EQ(writer.write_atomic_retrying(target, bytes_of("second"), 3), std::nullopt);
  EXPECT_EQ(get(target), "second");
  EXPECT_TRUE(temp_files_in(tmp.str()).empty());
  // The folder is synced after each rename, so the new name survives a power loss.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"rename", "sync_folder", "rename", "sync_folder"}));
  // A target's lock entry goes away with its last user, so the table does not grow with each file
  // ever saved.
  EXPECT_EQ(writer.lock_table_size(), 0u);

  // Empty content is a valid save and must create a file of 0 bytes.
  std::string empty = tmp / "empty.quillora";
  ASSERT_EQ(writer.write_atomic_retrying(empty, bytes_of(""), 3), std::nullopt);
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
}

// The counter value in a temporary name.
unsigned long counter_of(const std::string& temp) { return std::stoul(temp.substr(temp.rfind('-') + 1)); }

TEST(AtomicWrite, APrivateFileStaysPrivateAndANewOneFollowsTheCreationMask) {
  TempDir tmp;
  AtomicWriter writer;
  // The mask belongs to the whole process. It is set to a known value here and put back after the
  // last write, so other tests don't inherit it.
  mode_t old_mask = ::umask(022);
  // 0444 is in the list because a read-only file can still be replaced: a rename needs write
  // permission on the folder, not on the file.
  for (mode_t mode : {0600, 0640, 0644, 0444}) {
    std::string target = tmp / ("kept-" + std::to_string(mode) + ".quillora");
    put(target, "old");
    // The mode is set with chmod after the file exists, because the mask would cut it at creation.
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_EQ(writer.write_atomic_retrying(target, bytes_of("new"), 3), std::nullopt) << std::oct << mode;
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(get(target), "new");
  }
  // In an open folder, as the fs service writes.
  std::string settings = tmp / "settings.json";
  put(settings, "{}");
  ASSERT_EQ(::chmod(settings.c_str(), 0600), 0);
  // An O_PATH descriptor serves as a base for calls relative to the folder but can't itself be
  // read or synced, so the writer has to cope with such a handle.
  int folder = ::open(tmp.str().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(writer.write_atomic_at(folder, "settings.json", settings, bytes_of("{\"a\":1}"), 3), std::nullopt);
  ::close(folder);
  struct stat st {};
  ASSERT_EQ(::stat(settings.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A new file: 0666 less the mask, for both forms.
  ::umask(027);
  ASSERT_EQ(writer.write_atomic_retrying(tmp / "new.quillora", bytes_of("x"), 3), std::nullopt);
  ASSERT_EQ(writer.write_new_atomic(tmp / "fresh.quillora", bytes_of("x")), std::nullopt);
  ::umask(old_mask);
  for (const char* name : {"new.quillora", "fresh.quillora"}) {
    ASSERT_EQ(::stat((tmp / name).c_str(), &st), 0);
    // 0666 without the bits of 027 is 0640: the group loses write, and others lose everything.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
  }
}

TEST(AtomicWrite, TemporaryNamesFollowTheProcessAndOneCounterForAllWriters) {
  AtomicWriter writer, other;
  std::string pid = std::to_string(::getpid());
  // Asking for a name uses up a number even when nothing is written, so the calls below get n + 1
  // and n + 2.
  auto first = *writer.temp_path_for("/c/Bunny.quillora");
  unsigned long n = counter_of(first);
  EXPECT_EQ(first, "/c/.Bunny.quillora.ql-tmp-" + pid + "-" + std::to_string(n));
  EXPECT_EQ(writer.temp_path_for("/c/Bunny.quillora"), "/c/.Bunny.quillora.ql-tmp-" + pid + "-" + std::to_string(n + 1));
  // A second writer in the process (the fs service has its own) goes on counting.
  EXPECT_EQ(other.temp_path_for("/c/Bunny.quillora"), "/c/.Bunny.quillora.ql-tmp-" + pid + "-" + std::to_string(n + 2));
  // The pid can be read back out of the name.
  EXPECT_EQ(temp_name_pid(".Bunny.quillora.ql-tmp-" + pid + "-7"), ::getpid());
  // "/" and a path ending in ".." have no file name to build a temporary from, so the write is
  // refused with a message of its own.
  EXPECT_EQ(writer.temp_path_for("/"), std::nullopt);
  EXPECT_EQ(writer.write_atomic_retrying("/c/..", bytes_of("x"), 3)->display(), "path has no file name");
}

TEST(AtomicWrite, FailuresBeforeOrAtTheRenameKeepTheOldFile) {
  // Pauses lists the waits expected before the error is given up on; an empty list means the first
  // failure is final.
  struct Case {
    const char* stage;
    int error;
    const char* kind;
    std::vector<long> pauses;
  } cases[] = {
      {"write", ENOSPC, "diskFull", {}},
      {"write", EDQUOT, "diskFull", {}},
      {"fsync", ENOSPC, "diskFull", {}},
      {"fsync", EIO, "other", {}},
      {"rename", EROFS, "noPermission", {80, 160, 240}},
      {"rename", EXDEV, "other", {80, 160, 240}},
      {"rename", ENOENT, "locationGone", {}},  // the folder or temporary vanished: no retry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stage) + " " + std::to_string(c.error));
    TempDir tmp;
    RecordingSeam rec;
    int renames = 0;
    std::string stage = c.stage;
    // The return type is spelled out because fail_with gives an int while the seam expects
    // ssize_t.
    if (stage == "write") rec.seam.write = [&](int, const void*, std::size_t) -> ssize_t { return fail_with(c.error); };
    if (stage == "fsync") rec.seam.fsync = [&](int) { return fail_with(c.error); };
    if (stage == "rename") rec.seam.rename = [&](int, const char*, const char*) {
      ++renames;
      return fail_with(c.error);
    };
    AtomicWriter writer(rec.seam);
    std::string target = tmp / "Bunny.quillora";
    put(target, "old");
    auto error = writer.write_atomic_retrying(target, bytes_of("new bytes"), 3);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->os_error, c.error);
    // The system error is turned into the word for the user's situation: ENOSPC and EDQUOT both
    // become diskFull, since either way there is no room.
    EXPECT_STREQ(kind_word(classify(*error)), c.kind);
    EXPECT_EQ(get(target), "old");
    EXPECT_TRUE(temp_files_in(tmp.str()).empty());
    EXPECT_EQ(rec.pauses, c.pauses);
    if (stage == "rename") {
      // There is one attempt more than there are pauses: three waits mean four renames, while
      // ENOENT has no wait and one rename.
      EXPECT_EQ(renames, static_cast<int>(c.pauses.size()) + 1);
    }
  }
}

TEST(AtomicWrite, ARenameThatFailsThreeTimesThenSucceedsWrites) {
  TempDir tmp;
  RecordingSeam rec;
  int attempts = 0;
  rec.seam.rename = [&](int folder, const char* from, const char* to) {
    // Attempts 1 to 3 report a busy file and the fourth really renames. That is the last one
    // allowed with 3 retries, so it also checks that the limit isn't one too low.
    return ++attempts <= 3 ? fail_with(EBUSY) : ::renameat(folder, from, folder, to);
  };
  AtomicWriter writer(rec.seam);
  std::string target = tmp / "Bunny.quillora";
  put(target, "old");
  ASSERT_EQ(writer.write_atomic_retrying(target, bytes_of("new"), 3), std::nullopt);
  EXPECT_EQ(get(target), "new");
  EXPECT_EQ(rec.pauses, (std::vector<long>{80, 160, 240}));
  EXPECT_TRUE(temp_files_in(tmp.str()).empty());
}

TEST(AtomicWrite, MissingFolderIsLocationGone) {
  TempDir tmp;
  AtomicWriter writer;
  // The folder is not created on the way: a vanished location is reported instead of being brought
  // back.
  auto error = writer.write_atomic_retrying(tmp / "gone/Bunny.quillora", bytes_of("x"), 3);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(FileError::io(*error).to_json()["kind"], "locationGone");
}

TEST(AtomicWrite, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
  TempDir tmp;
  AtomicWriter writer;
  std::string target = tmp / "Bunny.quillora";
  std::string victim = tmp / "victim.txt";
  put(victim, "keep me");
  // The next name the writer will try.
  unsigned long next = counter_of(*writer.temp_path_for(target)) + 1;
  // Asking for a name above used up one number, so the coming write tries the one after it and
  // meets this link. The save still succeeds, so the writer must refuse the occupied name and go
  // on to another instead of opening what is there.
  std::string planted = tmp / (".Bunny.quillora.ql-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(next));
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  ASSERT_EQ(writer.write_atomic_retrying(target, bytes_of("chart"), 3), std::nullopt);
  EXPECT_EQ(get(victim), "keep me");
  EXPECT_EQ(get(target), "chart");
  EXPECT_TRUE(fs::is_symlink(planted));  // not ours to remove
}

TEST(AtomicWrite, ExclusiveWriteNeverReplaces) {
  TempDir tmp;
  RecordingSeam rec;
  AtomicWriter writer(rec.seam);
  std::string target = tmp / "Bunny.quillora";
  ASSERT_EQ(writer.write_new_atomic(target, bytes_of("one")), std::nullopt);
  // The content differs from the first write, so a silent replacement would show in the target.
  auto again = writer.write_new_atomic(target, bytes_of("two"));
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->already_exists());
  EXPECT_EQ(get(target), "one");

  // A failing write leaves nothing under the name; ten retries with pauses up to 800 ms.
  rec.seam.rename_exclusive = [](int, const char*, const char*) { return fail_with(EBUSY); };
  // The writer is built after the seam was changed, so that it has the failing rename.
  AtomicWriter failing(rec.seam);
  std::string other = tmp / "Other.quillora";
  ASSERT_TRUE(failing.write_new_atomic(other, bytes_of("x")).has_value());
  // Looks at the name itself without following links, so even a dangling link would be noticed.
  EXPECT_FALSE(exists_nofollow(other));
  // Retry k waits 80 × k ms: 80 for the first, 800 for the tenth, 4400 ms in all.
  EXPECT_EQ(rec.pauses, (std::vector<long>{80, 160, 240, 320, 400, 480, 560, 640, 720, 800}));
  EXPECT_TRUE(temp_files_in(tmp.str()).empty());
}

TEST(AtomicWrite, WritesToOneTargetQueueWhateverTheSpelling) {
  TempDir tmp;
  fs::create_directory(tmp / "real");
  // Two spellings of one folder: the lock has to go by the folder really meant, not by the text of
  // the path.
  fs::create_directory_symlink(tmp / "real", tmp / "link");
  // Counts writers inside a write at the same moment.
  std::atomic<int> inside{0}, most{0};
  WriteSeam seam = WriteSeam::real();
  seam.write = [&](int fd, const void* data, std::size_t size) {
    int now = ++inside;
    most = std::max(most.load(), now);
    // The short sleep keeps each writer inside long enough that a second one, if let in, would be
    // counted.
    std::this_thread::sleep_for(2ms);
    --inside;
    return ::write(fd, data, size);
  };
  AtomicWriter writer(seam);
  // Runs two threads of 20 writes each and returns the largest number seen inside at once: 1 means
  // they queued, 2 means they overlapped.
  auto race = [&](const std::string& a, const std::string& b) {
    most = 0;
    std::thread one([&] {
      for (int i = 0; i < 20; ++i) EXPECT_EQ(writer.write_atomic_retrying(a, bytes_of("aaaa"), 3), std::nullopt);
    });
    std::thread two([&] {
      for (int i = 0; i < 20; ++i) EXPECT_EQ(writer.write_atomic_retrying(b, bytes_of("bbbb"), 3), std::nullopt);
    });
    one.join();
    two.join();
    return most.load();
  };
  EXPECT_EQ(race(tmp / "real/Bunny.quillora", tmp / "link/Bunny.quillora"), 1);
  // Different targets do run side by side: the counter can see them.
  EXPECT_EQ(race(tmp / "real/One.quillora", tmp / "real/Two.quillora"), 2);
  EXPECT_TRUE(temp_files_in(tmp / "real").empty());
}

TEST(AtomicWrite, AReaderSeesTheOldOrTheNewWholeFile) {
  TempDir tmp;
  AtomicWriter writer;
  std::string target = tmp / "Bunny.quillora";
  // 1 MiB takes long enough to write that a save directly into the target would be caught half
  // done.
  const std::size_t size = 1 << 20;
  std::string a(size, 'a'), b(size, 'b');
  put(target, a);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      // Each read opens the path anew, so it gets whichever file bears the name at that moment;
      // the rename can't alter a file already open.
      std::string seen = get(target);
      ++reads;
      if (seen != a && seen != b) ++torn;
    }
  });
  // The target starts as a and the first write is b, so each save really changes the content.
  for (int i = 0; i < 60; ++i)
    ASSERT_EQ(writer.write_atomic_retrying(target, bytes_of(i % 2 ? a : b), 3), std::nullopt);
  done = true;
  reader.join();
  // Zero torn reads prove nothing unless the reader has read at least once.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

TEST(AtomicWrite, AWriterThatEndsAbnormallyFailsTheWritersQueuedBehindIt) {
  TempDir tmp;
  std::promise<void> first_inside;
  std::atomic<bool> thrown{false};
  WriteSeam seam = WriteSeam::real();
  seam.write = [&](int fd, const void* data, std::size_t size) -> ssize_t {
    // The exchange returns the old value, so just the first write to arrive throws; later ones
    // reach the real call.
    if (!thrown.exchange(true)) {
      first_inside.set_value();
      std::this_thread::sleep_for(200ms);  // the second writer queues meanwhile
      throw std::runtime_error("writer died");
    }
    return ::write(fd, data, size);
  };
  AtomicWriter writer(seam);
  std::string target = tmp / "Bunny.quillora";
  // The exception goes through the writer to its caller; caught here, it doesn't end the test
  // process.
  std::thread first([&] { EXPECT_THROW(writer.write_atomic_retrying(target, bytes_of("1"), 3), std::runtime_error); });
  // Waits until the first writer is inside its write and so holds the lock. Without this the
  // second write could go first and be the one that throws.
  first_inside.get_future().wait();
  auto second = writer.write_atomic_retrying(target, bytes_of("2"), 3);
  first.join();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->display(), "atomic write queue unavailable");
  // Neither write reached the rename, and the temporary of the one that threw was removed on the
  // way out.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(temp_files_in(tmp.str()).empty());
  // Once nobody holds the broken lock, the next write starts afresh.
  EXPECT_EQ(writer.write_atomic_retrying(target, bytes_of("3"), 3), std::nullopt);
  EXPECT_EQ(get(target), "3");
}

// A process killed at any moment of a large save leaves the old file or the
// new one, never a mix. The child saves versions 1, 2, 3, … of 4 MB, each
// filled with its own byte; it is killed a random moment after it started.
TEST(AtomicWrite, AKillDuringALargeSaveLeavesOldOrNewNeverAMix) {
  TempDir tmp;
  const std::string target = tmp / "Big.quillora";
  const std::size_t size = 4 << 20;
  // Version 0, so the first run too has a whole old file to fall back on.
  put(target, std::string(size, '\0'));
  // The fixed seed gives the same delays each time; where in a save they land still depends on the
  // machine.
  std::mt19937 random(12345);
  int caught_mid_save = 0;
  for (int run = 0; run < 25; ++run) {
    std::string before = get(target);
    // The child sends one byte when its writer and buffer are ready, so the random delay counts
    // from the start of saving, not from the fork.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never leave this block. It ends through _exit or the kill, which skip
    // destructors; otherwise it would remove the shared folder and carry on with the tests.
    if (child == 0) {
      AtomicWriter writer;
      std::string body(size, '\0');
      if (::write(ready[1], "r", 1) != 1) ::_exit(3);
      // Starts one above the byte found on disk, so the first save already differs from the old
      // file. The version wraps from 255 to 0, which does no harm as each file still has a single
      // byte value.
      for (unsigned char version = static_cast<unsigned char>(before[0]) + 1;; ++version) {
        std::fill(body.begin(), body.end(), static_cast<char>(version));
        // A returned value is an error, so the child ends with code 2 and the parent's check for a
        // kill fails.
        if (writer.write_atomic_retrying(target, bytes_of(body), 3)) ::_exit(2);
      }
    }
    char started;
    // Blocks until the child is ready.
    ASSERT_EQ(::read(ready[0], &started, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by signal shows the child was still saving when killed; exit codes 2 and 3 would mean
    // it had stopped on an error.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

    std::string after = get(target);
    ASSERT_EQ(after.size(), size) << "run " << run;
    // Each version is one repeated byte, so any byte unlike the first means two versions were
    // mixed.
    ASSERT_EQ(after.find_first_not_of(after[0]), std::string::npos) << "mixed content in run " << run;
    if (!temp_files_in(tmp.str()).empty()) ++caught_mid_save;
    // The next start's sweep takes what the killed save left, once it is old enough.
    EXPECT_EQ(sweep_leftover_temporaries(tmp.str(), std::chrono::system_clock::now(), 60s), 0u);
    // The clock is moved 61 s ahead instead of waiting, past the limit of 60 s. The child has
    // already been waited for, so its pid no longer counts as running.
    sweep_leftover_temporaries(tmp.str(), std::chrono::system_clock::now() + 61s, 60s);
    ASSERT_TRUE(temp_files_in(tmp.str()).empty()) << "run " << run;
  }
  // Most runs should have landed inside a save (a temporary file was left).
  EXPECT_GT(caught_mid_save, 0);
}

TEST(AtomicWrite, AnExclusiveSaveKilledMidwayLeavesNoEmptyChart) {
  TempDir tmp;
  int caught = 0;
  for (int run = 0; run < 20; ++run) {
    // A new name for each run, because an exclusive save refuses a name that is taken.
    const std::string target = tmp / ("New " + std::to_string(run) + ".quillora");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AtomicWriter writer;
      std::string body(8 << 20, 'c');
      ::_exit(writer.write_new_atomic(target, bytes_of(body)) ? 2 : 0);
    }
    // Delays go from 0 to 9 ms and round again, two runs for each. A child that has already
    // finished is fine: the file must then be complete.
    std::this_thread::sleep_for(std::chrono::microseconds(1000 * (run % 10)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Either the name is absent or all 8 MiB are there. A save that first claimed the name with an
    // empty file would fail here.
    if (exists_nofollow(target)) EXPECT_EQ(fs::file_size(target), std::size_t(8) << 20) << "run " << run;
    else ++caught;
  }
  // At least one kill must have come before the name appeared, or the runs would show nothing
  // about a save cut short.
  EXPECT_GT(caught, 0);
}

TEST(AtomicWrite, OnceRenamedASaveStandsEvenWhenTheFolderSyncFails) {
  TempDir tmp;
  WriteSeam seam = WriteSeam::real();
  // By the time the folder is synced the new content already has its name. An error at this point
  // would tell the caller that a save failed which is in fact there, so both forms report success.
  seam.sync_folder = [](int) { return fail_with(EIO); };
  AtomicWriter writer(seam);
  EXPECT_EQ(writer.write_atomic_retrying(tmp / "A.quillora", bytes_of("kept"), 3), std::nullopt);
  EXPECT_EQ(get(tmp / "A.quillora"), "kept");
  EXPECT_EQ(writer.write_new_atomic(tmp / "B.quillora", bytes_of("new")), std::nullopt);
  EXPECT_EQ(get(tmp / "B.quillora"), "new");
}

TEST(LaunchSweep, LeftoverTemporariesGoOnlyWhenOldAndTheirProcessIsGone) {
  TempDir tmp;
  // Taken before the files are written, so their age is measured from about this moment and the
  // sweeps below only move the clock.
  auto now = std::chrono::system_clock::now();
  // A pid far above any the system hands out is not running.
  const std::string gone = "999999999", mine = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".Bunny.quillora.ql-tmp-" + gone + "-0", true},
      {".charts-folder.json.ql-tmp-" + gone + "-12", true},
      {".Bunny.quillora.ql-tmp-" + mine + "-0", false},  // a save of a running process
      {"Bunny.quillora.ql-tmp-" + gone + "-0", false},   // not hidden: not ours
      {".Bunny.quillora.ql-tmp-x-0", false},
      {".Bunny.quillora.ql-tmp-" + gone + "-", false},
      {".Bunny.quillora", false},
  };
  for (const auto& c : cases) put(tmp / c.name, "partial");
  // A link with a fitting name from a process that is gone stays in place even when old: the sweep
  // doesn't take links.
  fs::create_symlink(tmp / "elsewhere", tmp / (".Link.quillora.ql-tmp-" + gone + "-1"));
  EXPECT_EQ(sweep_leftover_temporaries(tmp.str(), now + 30s, 60s), 0u);  // too fresh
  // Of the seven files just the first two pass: hidden, a pid and a counter both readable, and no
  // such process running.
  EXPECT_EQ(sweep_leftover_temporaries(tmp.str(), now + 61s, 60s), 2u);
  for (const auto& c : cases) EXPECT_EQ(exists_nofollow(tmp / c.name), !c.removed) << c.name;
  EXPECT_TRUE(exists_nofollow(tmp / (".Link.quillora.ql-tmp-" + gone + "-1")));
}
