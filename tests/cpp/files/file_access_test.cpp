/*
 * Checks the record of chart paths that the program may open again, kept as a JSON array in
 * file-access.json, and the start-up step that hands those paths to the scope. Remembering and
 * forgetting each read the record, change it and write it back, while reading alone filters out
 * what it can't use. Several tests write the file by hand between calls, which works because the
 * record is read from disk each time.
 */
#include "files/file_access.hpp"

#include <thread>

#include "files_fixture.hpp"

using namespace files_test;

namespace {
using List = std::vector<std::string>;
}

TEST(RememberedAccess, NewestFirstEachOnceAtMost400) {
  TempDir tmp;
  AtomicWriter writer;
  RememberedAccess access(tmp / "data", writer);
  access.remember({"/c/B.quillora", "/c/C.quillora"});
  // The new batch goes to the front in its own order, and "B" moves there instead of appearing
  // twice.
  access.remember({"/c/A.quillora", "/c/B.quillora"});
  EXPECT_EQ(access.read(), (List{"/c/A.quillora", "/c/B.quillora", "/c/C.quillora"}));
  access.remember({"/c/C.quillora"});
  EXPECT_EQ(access.read(), (List{"/c/C.quillora", "/c/A.quillora", "/c/B.quillora"}));
  // The same file in another spelling replaces the old entry, and the newest spelling is the one
  // kept.
  access.remember({"/c//A.quillora"});
  EXPECT_EQ(access.read(), (List{"/c//A.quillora", "/c/C.quillora", "/c/B.quillora"}));
  EXPECT_EQ(get(tmp / "data/file-access.json"), R"(["/c//A.quillora","/c/C.quillora","/c/B.quillora"])");

  // A hand-written record of 500 is read whole and cut to 400 on the next remember.
  Json many = Json::array();
  for (int i = 0; i < 500; ++i) many.push_back("/c/" + std::to_string(i) + ".quillora");
  put(tmp / "data/file-access.json", many.dump());
  EXPECT_EQ(access.read().size(), 500u);
  access.remember({"/c/new.quillora"});
  List list = access.read();
  ASSERT_EQ(list.size(), 400u);
  EXPECT_EQ(list.front(), "/c/new.quillora");
  // The new path and the entries 0 to 398 make 400, so 399 to 499 are dropped from the old end.
  EXPECT_EQ(list.back(), "/c/398.quillora");
}

TEST(RememberedAccess, ForgetWritesOnlyWhenSomethingWent) {
  TempDir tmp;
  AtomicWriter writer;
  RememberedAccess access(tmp / "data", writer);
  access.remember({"/c/A.quillora"});
  auto before = fs::last_write_time(tmp / "data/file-access.json");
  fs::remove(tmp / "data/file-access.json");
  put(tmp / "data/file-access.json", R"(["/c/A.quillora"])");
  // Set an hour back so that a rewrite would show even where file times are coarse. The stamp is
  // then read back, as the file system may round it.
  fs::last_write_time(tmp / "data/file-access.json", before - std::chrono::hours(1));
  auto stamp = fs::last_write_time(tmp / "data/file-access.json");
  access.forget({"/c/Other.quillora"});
  EXPECT_EQ(fs::last_write_time(tmp / "data/file-access.json"), stamp);
  // The "." step is ignored when matching. An emptied record stays as an empty array and the file
  // is not removed.
  access.forget({"/c/./A.quillora"});
  EXPECT_EQ(get(tmp / "data/file-access.json"), "[]");
}

TEST(RememberedAccess, BadEntriesAndBadRecordsReadAsLess) {
  TempDir tmp;
  AtomicWriter writer;
  RememberedAccess access(tmp / "data", writer);
  // Dropped in turn: a relative path, one with a parent step, and another file type. The extension
  // may be in any case.
  put(tmp / "data/file-access.json",
      R"(["rel/A.quillora","/c/../B.quillora","/c/C.pdf","/c/D.QUILLORA"])");
  EXPECT_EQ(access.read(), (List{"/c/D.QUILLORA"}));
  // One element that is not a string, or text after the array, spoils the whole record, unlike a
  // bad path, which is only skipped.
  for (const char* bad : {"not json", R"(["/c/A.quillora", 3])", R"({"a":1})", R"(["/c/A.quillora"] x)"}) {
    put(tmp / "data/file-access.json", bad);
    EXPECT_TRUE(access.read().empty()) << bad;
  }
  // The last unusable record is still in place here, and remembering simply replaces it.
  access.remember({"/c/A.quillora"});
  EXPECT_EQ(access.read(), (List{"/c/A.quillora"}));
  EXPECT_EQ(sanitize_remembered({"/c/A.quillora"}, ""), List{});
}

TEST(RememberedAccess, ChangesAtTheSameMomentAllTakeEffect) {
  TempDir tmp;
  AtomicWriter writer;
  RememberedAccess access(tmp / "data", writer);
  List seed;
  for (int i = 0; i < 20; ++i) seed.push_back("/c/old" + std::to_string(i) + ".quillora");
  access.remember(seed);
  std::vector<std::thread> threads;
  // The 40 threads touch different names, so the result is the same in any order: 20 new paths and
  // no old one. A lost update would bring an old path back or drop a new one.
  for (int i = 0; i < 20; ++i) {
    threads.emplace_back([&, i] { access.remember({"/c/new" + std::to_string(i) + ".quillora"}); });
    threads.emplace_back([&, i] { access.forget({"/c/old" + std::to_string(i) + ".quillora"}); });
  }
  for (auto& t : threads) t.join();
  List list = access.read();
  EXPECT_EQ(list.size(), 20u);
  for (const auto& path : list) EXPECT_EQ(path.rfind("/c/new", 0), 0u) << path;
}

TEST(RememberedAccess, StartUpRestoresTheChosenFolderAndEachRememberedChart) {
  TempDir tmp;
  AtomicWriter writer;
  ChartsFolder charts(tmp / "data", tmp / "Documents", writer);
  RememberedAccess access(tmp / "data", writer);
  FakeScope scope;
  restore_remembered_access(&scope, charts, access);
  EXPECT_TRUE(scope.folders.empty());  // the default folder is in the fixed scope already

  ASSERT_EQ(charts.write_chosen("/srv/charts"), std::nullopt);
  access.remember({"/c/A.quillora", "/c/B.quillora"});
  restore_remembered_access(&scope, charts, access);
  // The folder is recorded without the "(recursive)" mark, so only the folder itself was opened.
  EXPECT_EQ(scope.folders, List{"/srv/charts"});
  EXPECT_EQ(scope.files, (List{"/c/A.quillora", "/c/B.quillora"}));

  FakeScope refusing;
  // Every addition now throws. The message for "B", the second chart, shows that a failure is
  // logged and the rest still tried.
  refusing.refuse_additions = true;
  testing::internal::CaptureStderr();
  restore_remembered_access(&refusing, charts, access);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[quillora] could not restore the chosen charts folder: scope refused /srv/charts\n"),
            std::string::npos);
  EXPECT_NE(log.find("[quillora] could not restore access to a remembered chart: scope refused /c/B.quillora\n"),
            std::string::npos);
  restore_remembered_access(nullptr, charts, access);  // no scope: nothing to do
}
