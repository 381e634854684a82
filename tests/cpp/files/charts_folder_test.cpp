/*
 * Covers the life of the charts folder around a start of the program: where the default folders
 * come from, which recorded choice counts, whether the folder can be written to, and which empty
 * leftovers are swept away. Records are plain JSON files that the tests write by hand and the code
 * reads back, so most cases put a file first and then ask for the result. Times are passed in or
 * injected, which keeps the age limits exact without waiting.
 */
#include "files/charts_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "files/files_context.hpp"
#include "files/launch_sweep.hpp"
#include "files_fixture.hpp"

using namespace files_test;
using namespace std::chrono_literals;

TEST(ChartsFolder, OnlyARecordOfOneAbsolutePathCounts) {
  TempDir tmp;
  AtomicWriter writer;
  ChartsFolder charts(tmp / "data", tmp / "Documents", writer);
  // With no record there is no choice, and the current folder falls back to the default inside the
  // documents folder.
  EXPECT_EQ(charts.read_chosen(), std::nullopt);
  EXPECT_EQ(charts.current(), tmp / "Documents/Quillora");

  // The record must be exactly one JSON string. White space after it is accepted, but an object, a
  // second value, a relative path, a path with ".." or bytes that are not UTF-8 all count as no
  // choice, not as an error.
  struct Case {
    const char* record;
    std::optional<std::string> chosen;
  } cases[] = {
      {R"("/srv/charts")", "/srv/charts"},
      {"\"/srv/charts\"  \n", "/srv/charts"},
      {R"({"path":"/srv/charts"})", std::nullopt},
      {R"("/srv/a" "/srv/b")", std::nullopt},
      {R"("relative/charts")", std::nullopt},
      {R"("/srv/../etc")", std::nullopt},
      {"\"/srv/\xFF\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The record is replaced between reads on the same object, so the choice has to be read from
    // disk each time.
    put(tmp / "data/charts-folder.json", c.record);
    EXPECT_EQ(charts.read_chosen(), c.chosen) << c.record;
  }

  // Quotes in the folder name are escaped when written and restored when read.
  ASSERT_EQ(charts.write_chosen("/srv/my \"charts\""), std::nullopt);
  EXPECT_EQ(get(tmp / "data/charts-folder.json"), R"("/srv/my \"charts\"")");
  EXPECT_EQ(charts.current(), "/srv/my \"charts\"");

  ChartsFolder nowhere(std::nullopt, std::nullopt, writer);
  EXPECT_EQ(nowhere.current(), std::nullopt);
  // With no place for the record, writing reports an error, so the caller can tell that the choice
  // was not kept.
  EXPECT_TRUE(nowhere.write_chosen("/srv").has_value());
}

TEST(ChartsFolder, ProbeCreatesTheFolderAndNeverFollowsALink) {
  TempDir tmp;
  // An empty optional means the folder can be written to. Missing parent folders are created as
  // well, and the test file is removed afterwards.
  EXPECT_EQ(probe_folder(tmp / "new/Quillora"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(tmp / "new/Quillora"));
  EXPECT_FALSE(exists_nofollow(tmp / "new/Quillora/.quillora-write-test"));

  put(tmp / "plain-file", "x");
  EXPECT_EQ(probe_folder(tmp / "plain-file/below"), FileErrorKind::LocationGone);

  // A link planted at the probe name: the probe fails instead of writing
  // through it, and the file it points at keeps its content.
  fs::create_directory(tmp / "trap");
  put(tmp / "precious", "keep me");
  fs::create_symlink(tmp / "precious", tmp / "trap/.quillora-write-test");
  EXPECT_EQ(probe_folder(tmp / "trap"), FileErrorKind::Other);
  EXPECT_EQ(get(tmp / "precious"), "keep me");
}

namespace {
// Splits the time into whole seconds and the remaining nanoseconds: 1500000000 ns becomes 1 s and
// 500000000 ns. Times before 1970 would give a negative remainder, which the call does not accept.
// With follow set to false the time of the link itself is changed, not that of its target.
void set_mtime(const std::string& path, std::chrono::system_clock::time_point when, bool follow = true) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  struct timespec times[2] = {{ns / 1000000000, ns % 1000000000}, {ns / 1000000000, ns % 1000000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, follow ? 0 : AT_SYMLINK_NOFOLLOW), 0);
}
}  // namespace

TEST(LaunchSweep, RemovesOnlyOldEmptyChartFilesDirectlyInTheFolder) {
  TempDir tmp;
  // The file times and the sweep use this same instant, so the case of exactly 60 seconds does not
  // depend on how long the test takes.
  const auto now = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    std::string content;
    std::chrono::nanoseconds age;
    bool removed;
  } cases[] = {
      {"Bunny.QUILLORA", "", 120s, true},
      {"exactly.quillora", "", 60s, true},
      {"young.quillora", "", 30s, false},
      {"almost.quillora", "", 60s - 1ms, false},
      {"one-byte.quillora", "x", 120s, false},
      {"other.pdf", "", 120s, false},
      {"future.quillora", "", -120s, false},
  };
  for (const auto& c : cases) {
    put(tmp / c.name, c.content);
    set_mtime(tmp / c.name, now - c.age);
  }
  // Old and empty like the files that are removed, but one level down, so it must stay.
  put(tmp / "sub/deep.quillora", "");
  set_mtime(tmp / "sub/deep.quillora", now - 120s);
  put(tmp / "sub/target.quillora", "");
  fs::create_symlink(tmp / "sub/target.quillora", tmp / "link.quillora");
  // The link is made old enough as well, so it survives because it is a link and not because it is
  // young.
  set_mtime(tmp / "link.quillora", now - 120s, /*follow=*/false);

  // The two removed are "Bunny.QUILLORA" at 120 s and "exactly.quillora" at 60 s. The limit itself
  // counts as old enough, one millisecond less does not, and a time in the future is never old.
  EXPECT_EQ(sweep_empty_charts(tmp.str(), "quillora", now, 60s), 2u);
  for (const auto& c : cases) EXPECT_EQ(exists_nofollow(tmp / c.name), !c.removed) << c.name;
  EXPECT_TRUE(exists_nofollow(tmp / "sub/deep.quillora"));
  EXPECT_TRUE(exists_nofollow(tmp / "link.quillora"));
  // An empty extension must match nothing, and a missing folder counts as nothing to sweep.
  EXPECT_EQ(sweep_empty_charts(tmp.str(), "", now, 60s), 0u);
  EXPECT_EQ(sweep_empty_charts(tmp / "missing", "quillora", now, 60s), 0u);
}

TEST(LaunchSweep, SweepsTheCurrentChartsFolderWithTheGivenClock) {
  TempDir tmp;
  AtomicWriter writer;
  put(tmp / "Documents/Quillora/left.quillora", "");
  // The injected clock stands two minutes ahead, so the fresh file is old enough.
  ChartsFolder charts(tmp / "data", tmp / "Documents", writer);
  auto sweep = start_empty_chart_sweep(charts, [] { return std::chrono::system_clock::now() + 2min; });
  ASSERT_TRUE(sweep.has_value());
  // The sweep runs on its own thread, so it has to be joined before looking at the folder.
  sweep->join();
  EXPECT_FALSE(exists_nofollow(tmp / "Documents/Quillora/left.quillora"));

  ChartsFolder nowhere(std::nullopt, std::nullopt, writer);
  // Without a charts folder no sweep is started, and there is nothing to join.
  EXPECT_FALSE(start_empty_chart_sweep(nowhere, [] { return std::chrono::system_clock::now(); }).has_value());
}

namespace {
// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // The old value is saved on every call, even when the same name is set again. The name is kept
  // as a pointer, so it must outlive this object, as string literals do.
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  // Goes backwards because a name may have been set twice: the value saved last is put back first,
  // and the one from before the test comes last and stays.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first, it->second->c_str(), 1);
      else ::unsetenv(it->first);
    }
  }

 private:
  // An empty optional marks a variable that was not set before and is therefore removed again.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};
}  // namespace

TEST(FilesRoots, FoldersComeFromTheXdgSettings) {
  TempDir tmp;
  ScopedEnv env;
  env.set("HOME", tmp / "home");
  env.set("XDG_DATA_HOME", tmp / "share");
  env.set("XDG_CONFIG_HOME", tmp / "config");
  FilesRoots roots = FilesRoots::from_environment();
  EXPECT_EQ(roots.local_data, tmp / "share/com.fenwarder.quillora");
  EXPECT_EQ(roots.documents, tmp / "home/Documents");

  // The documents folder is taken from the user's own settings file, with $HOME replaced by the
  // home folder. Before this file existed, the answer was "Documents" in the home folder.
  put(tmp / "config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(FilesRoots::from_environment().documents, tmp / "home/Dokumente");
  put(tmp / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n");
  EXPECT_EQ(FilesRoots::from_environment().documents, "/srv/papers");

  env.set("XDG_DATA_HOME", "relative/share");  // not absolute: ignored
  EXPECT_EQ(FilesRoots::from_environment().local_data, tmp / "home/.local/share/com.fenwarder.quillora");
}

TEST(ChartsFolderRule, HomeHiddenAndOwnFoldersAreRefusedWhereverTheyAreChecked) {
  TempDir tmp;
  fs::create_directories(tmp / "home/Charts");
  fs::create_directory_symlink(tmp / "home", tmp / "home-link");
  // The home folder comes first, then the program's own folders. A charts folder may be inside the
  // home folder but not be it, and may be neither inside nor above one of the others.
  OwnFolders own{tmp / "home", {tmp / "config/app", tmp / "data/app", tmp / "state/app"}};
  struct Case {
    std::string folder;
    bool refused;
  } cases[] = {
      {tmp / "home/Charts", false},
      {tmp / "home", true},
      {tmp / "home/", true},
      {tmp / "home-link", true},          // the home folder through a link
      {tmp / "home/.hidden", true},
      {tmp / "home/.local/share/x", true},
      {tmp / "state", true},              // above the program's records
      {tmp / "state/app", true},
      {tmp / "state/app/sub", true},
      {"/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(charts_folder_refusal(c.folder, own).has_value(), c.refused) << c.folder;

  // A record naming a refused folder is no choice at all, and the restore
  // grants nothing from it.
  AtomicWriter writer;
  ChartsFolder charts(tmp / "state/app", tmp / "home/Documents", writer, own);
  RememberedAccess access(tmp / "state/app", writer);
  // The record is well formed and names a folder that exists, so only the refusal rule can make it
  // count for nothing.
  put(tmp / "state/app/charts-folder.json", Json(tmp / "home").dump());
  EXPECT_EQ(charts.read_chosen(), std::nullopt);
  EXPECT_EQ(charts.current(), tmp / "home/Documents/Quillora");
  FakeScope scope;
  restore_remembered_access(&scope, charts, access);
  EXPECT_TRUE(scope.folders.empty());
  put(tmp / "state/app/charts-folder.json", Json(tmp / "home/Charts").dump());
  // The same objects accept the next record, which shows that the refusal belongs to the folder
  // and leaves nothing behind.
  restore_remembered_access(&scope, charts, access);
  EXPECT_EQ(scope.folders, std::vector<std::string>{tmp / "home/Charts"});
}

TEST(NativeRecords, MoveOnceFromTheLocalDataFolderAndNeverOverwrite) {
  TempDir tmp;
  FakeDialogs dialogs;
  FilesRoots roots{tmp / "data", tmp / "Documents", tmp / "state/app", {}};
  put(tmp / "data/charts-folder.json", R"("/srv/charts")");
  put(tmp / "data/file-access.json", R"(["/srv/old.quillora"])");
  put(tmp / "state/app/file-access.json", R"(["/srv/new.quillora"])");
  FilesContext ctx(roots, dialogs, nullptr, nullptr);
  // Each record is moved by itself: the one with a free place is taken over, the other is left
  // alone.
  ctx.move_records_from_local_data();
  EXPECT_EQ(get(tmp / "state/app/charts-folder.json"), R"("/srv/charts")");
  EXPECT_FALSE(exists_nofollow(tmp / "data/charts-folder.json"));
  // The record already in place wins; the old one is left as it was.
  EXPECT_EQ(get(tmp / "state/app/file-access.json"), R"(["/srv/new.quillora"])");
  EXPECT_EQ(get(tmp / "data/file-access.json"), R"(["/srv/old.quillora"])");
  EXPECT_EQ(ctx.charts.read_chosen(), "/srv/charts");

  // A link in the old place is not a record: it is never followed or moved.
  fs::remove(tmp / "state/app/charts-folder.json");
  put(tmp / "elsewhere.json", R"("/etc")");
  fs::create_symlink(tmp / "elsewhere.json", tmp / "data/charts-folder.json");
  // The record in the new place was removed first, so its place is free and the link is the only
  // reason why nothing is moved.
  ctx.move_records_from_local_data();
  EXPECT_FALSE(exists_nofollow(tmp / "state/app/charts-folder.json"));
  EXPECT_TRUE(fs::is_symlink(tmp / "data/charts-folder.json"));
}
