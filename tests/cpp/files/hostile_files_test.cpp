// What the program's own writer leaves behind and what a hostile hand puts in
// a file's place: the sweep of dead writers' temporaries in every folder the
// program writes, and FIFOs or sockets as records and charts.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <future>

#include "files/launch_sweep.hpp"
#include "files/record_file.hpp"
#include "files_fixture.hpp"

using namespace files_test;
using namespace std::chrono_literals;

namespace {

// A pid far above any the system hands out: no such process runs.
const std::string kGone = "999999999";

void age(const std::string& path, std::chrono::seconds by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

// A socket bound at `path`; closed (the name stays) when the guard goes.
struct BoundSocket {
  explicit BoundSocket(const std::string& path) {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~BoundSocket() { ::close(fd); }
  int fd = -1;
  bool bound = false;
};

}  // namespace

TEST(LaunchSweep, EveryFolderTheProgramWritesLosesItsDeadWritersOldTemporaries) {
  TempDir tmp;
  OwnFolders own{tmp / "home", {tmp / "config/app", tmp / "data/app", tmp / "state/app"}};
  AtomicWriter writer;
  ChartsFolder charts(tmp / "state/app", tmp / "home/Documents", writer, own);
  const std::string mine = std::to_string(::getpid());
  struct Case {
    std::string path;
    bool removed;
  } cases[] = {
      {tmp / "config/app/.settings.json.ql-tmp-" + kGone + "-0", true},
      {tmp / "config/app/fonts/.prefs.json.ql-tmp-" + kGone + "-4", true},
      {tmp / "data/app/.x.ql-tmp-" + kGone + "-1", true},
      {tmp / "data/app/recovery/.chart-1.quillora.ql-tmp-" + kGone + "-2", true},
      {tmp / "data/app/recovery/sessions/.s.json.ql-tmp-" + kGone + "-3", true},
      {tmp / "state/app/.file-access.json.ql-tmp-" + kGone + "-5", true},
      {tmp / "home/Documents/Quillora/.Bunny.quillora.ql-tmp-" + kGone + "-6", true},
      // kept: a live writer, a name not ours, too deep, below the charts folder
      {tmp / "config/app/.settings.json.ql-tmp-" + mine + "-7", false},
      {tmp / "data/app/settings.json.ql-tmp-" + kGone + "-8", false},
      {tmp / "data/app/a/b/c/d/e/.deep.json.ql-tmp-" + kGone + "-9", false},
      {tmp / "home/Documents/Quillora/sub/.Sub.quillora.ql-tmp-" + kGone + "-10", false},
  };
  for (const auto& c : cases) {
    put(c.path, "partial");
    age(c.path, 2min);
  }
  // Fresh leftovers of a dead writer stay until they are a minute old.
  const std::string fresh = tmp / "data/app/.fresh.json.ql-tmp-" + kGone + "-11";
  put(fresh, "partial");
  age(fresh, 50s);
  // A linked folder is never followed.
  fs::create_symlink(tmp / "outside", tmp / "data/app/linked");

  put(tmp / "outside/.victim.ql-tmp-" + kGone + "-12", "keep");
  age(tmp / "outside/.victim.ql-tmp-" + kGone + "-12", 2min);

  auto sweep = start_empty_chart_sweep(charts, [] { return std::chrono::system_clock::now(); });
  ASSERT_TRUE(sweep.has_value());
  sweep->join();
  for (const auto& c : cases) EXPECT_EQ(exists_nofollow(c.path), !c.removed) << c.path;
  EXPECT_TRUE(exists_nofollow(tmp / "outside/.victim.ql-tmp-" + kGone + "-12"));
  EXPECT_TRUE(exists_nofollow(fresh));
}

TEST_F(FilesCommandsTest, ASaveElsewhereClearsTheDeadWritersTemporariesBesideIt) {
  const std::string elsewhere = tmp / "elsewhere";
  const std::string chart = elsewhere + "/Picked.quillora";
  put(chart, "old");
  scope.allowed.insert(chart);
  const std::string old_leftover = elsewhere + "/.Picked.quillora.ql-tmp-" + kGone + "-0";
  const std::string other_leftover = elsewhere + "/.Other.quillora.ql-tmp-" + kGone + "-1";
  const std::string fresh_leftover = elsewhere + "/.Picked.quillora.ql-tmp-" + kGone + "-2";
  for (const auto& path : {old_leftover, other_leftover, fresh_leftover}) put(path, "partial");
  age(old_leftover, 2min);
  age(other_leftover, 2min);
  EXPECT_EQ(save(chart, "new").json, nullptr);
  EXPECT_EQ(get(chart), "new");
  EXPECT_FALSE(exists_nofollow(old_leftover));
  EXPECT_FALSE(exists_nofollow(other_leftover));
  EXPECT_TRUE(exists_nofollow(fresh_leftover));
}

// A FIFO, a socket or a device in a record's place is no record: reading it
// never blocks, and the program goes on as without the record.
TEST(NativeRecords, AFifoOrASocketAsARecordReadsAsNoRecordAtOnce) {
  TempDir tmp;
  fs::create_directories(tmp / "state");
  ASSERT_EQ(::mkfifo((tmp / "state/charts-folder.json").c_str(), 0600), 0);
  BoundSocket socket(tmp / "state/file-access.json");
  ASSERT_TRUE(socket.bound);
  AtomicWriter writer;
  ChartsFolder charts(tmp / "state", tmp / "Documents", writer);
  RememberedAccess access(tmp / "state", writer);
  auto reads = std::async(std::launch::async, [&] {
    return std::make_pair(charts.read_chosen(), access.read());
  });
  ASSERT_EQ(reads.wait_for(20s), std::future_status::ready) << "a record read blocked";
  auto [chosen, remembered] = reads.get();
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_TRUE(remembered.empty());
  EXPECT_EQ(read_record("/dev/zero"), std::nullopt);
  EXPECT_EQ(charts.current(), tmp / "Documents/Quillora");
}

TEST_F(FilesCommandsTest, AFifoOrASocketAsAChartIsRefusedAndKept) {
  fs::create_directories(charts());
  const std::string fifo = charts() + "/Fifo.quillora";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  BoundSocket socket(charts() + "/Socket.quillora");
  ASSERT_TRUE(socket.bound);
  for (const std::string& path : {fifo, charts() + "/Socket.quillora"}) {
    auto reply = save(path, "chart");
    EXPECT_EQ(reply.json, failure("other", "not a regular file")) << path;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << path;
  }
  EXPECT_TRUE(temp_files_in(charts()).empty());
}
