/*
 * Exercises the marker that shows whether a program instance still runs: a file in data/alive
 * named after the instance id, counted as alive while a process holds its lock. Commands run
 * through the dispatcher share one InstanceAlive in states, so an id held by one call is still
 * held at the next. Asking gives "alive" for a locked file, "dead" for an unlocked one, and
 * "unknown" when no plain file lies there. A forked process plays the other instance, since the
 * lock must belong to someone else.
 */
#include "files/instance_alive.hpp"

#include <sys/file.h>
#include <sys/wait.h>
#include <utime.h>

#include <csignal>
#include <cstdlib>

#include "files_fixture.hpp"

using namespace files_test;

namespace {

class InstanceAliveTest : public ::testing::Test {
 protected:
  InstanceAliveTest() : dispatcher(pool) {
    states.manage(std::make_shared<InstanceAlive>());
    register_instance_alive_commands(dispatcher, data(), states);
  }
  std::string data() const { return tmp / "data"; }
  std::string alive(const std::string& id) const { return tmp / ("data/alive/" + id); }
  Json ask(const std::string& name, Json id) { return call(dispatcher, json_call(name, {{"instanceId", id}})).json; }

  // Another process holding "alive/<id>" the way a running instance does; ended by the destructor.
  struct OtherHolder {
    pid_t pid = -1;
    explicit OtherHolder(const std::string& path) {
      pid = ::fork();
      // With --no-fork the flock program turns into sleep instead of starting it as a child, so
      // the lock belongs to the very pid that the destructor kills. If flock cannot be started,
      // _exit leaves without running the test program's own exit handlers.
      if (pid == 0) {
        ::execlp("flock", "flock", "--no-fork", "-x", path.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
      }
    }
    // SIGKILL gives the process no chance to tidy up, so the file stays while the kernel drops the
    // lock. Waiting for the pid makes sure that has happened before the next check.
    ~OtherHolder() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  };

  // Declared first and so destroyed last: the folder is still there while the states and the
  // dispatcher end.
  TempDir tmp;
  WorkerPool pool{2};
  Dispatcher dispatcher;
  ManagedStates states;
};

const std::string kId = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
const std::string kOther = "6fa459ea-ee8a-3ca4-894e-db77e160355e";

TEST_F(InstanceAliveTest, AHeldIdIsAliveAndAFileNoProcessLocksIsDead) {
  EXPECT_EQ(ask("instance_alive", kId), "unknown");  // no folder, no file: an older program
  EXPECT_EQ(ask("hold_instance_alive", kId), true);
  EXPECT_TRUE(fs::is_regular_file(alive(kId)));
  EXPECT_EQ(ask("instance_alive", kId), "alive");
  EXPECT_EQ(instance_liveness(data(), kId), Liveness::Alive);
  EXPECT_EQ(ask("hold_instance_alive", kId), true);  // held again: no change
  EXPECT_EQ(ask("instance_alive", kId), "alive");

  // What a killed process leaves: the file without its lock.
  put(alive(kOther), "");
  EXPECT_EQ(ask("instance_alive", kOther), "dead");
  {
    OtherHolder holder(alive(kOther));
    // The child needs time to start and take the lock, so this polls for up to 200 times 10 ms,
    // about two seconds.
    for (int i = 0; i < 200 && instance_liveness(data(), kOther) != Liveness::Alive; ++i) ::usleep(10'000);
    EXPECT_EQ(ask("instance_alive", kOther), "alive");
    // An id held by a running process is never taken from it.
    EXPECT_EQ(ask("hold_instance_alive", kOther)["kind"], "other");
    // The refused request must not cost the caller the id it already had.
    EXPECT_EQ(states.get<InstanceAlive>().held_id(), kId);
  }
  EXPECT_EQ(ask("instance_alive", kOther), "dead");
}

TEST_F(InstanceAliveTest, HoldingANewIdGivesUpTheFormerAndALeftFileIsTakenWhereItLies) {
  ASSERT_EQ(ask("hold_instance_alive", kId), true);
  put(alive(kOther), "left behind");
  EXPECT_EQ(ask("hold_instance_alive", kOther), true);
  EXPECT_FALSE(exists_nofollow(alive(kId)));  // the former page went away with its lock
  EXPECT_EQ(ask("instance_alive", kId), "unknown");
  EXPECT_EQ(ask("instance_alive", kOther), "alive");
  EXPECT_TRUE(temp_files_in(tmp / "data/alive").empty());
  for (const auto& entry : fs::directory_iterator(tmp / "data/alive"))
    EXPECT_EQ(entry.path().filename().string(), kOther);
  {
    // Held outside the dispatcher, so leaving the block ends it; an empty result from hold means
    // success.
    InstanceAlive ending;
    ASSERT_FALSE(ending.hold(data(), "ending-one").has_value());
    EXPECT_EQ(instance_liveness(data(), "ending-one"), Liveness::Alive);
  }
  EXPECT_FALSE(exists_nofollow(alive("ending-one")));  // an instance that ends removes its file
}

TEST_F(InstanceAliveTest, IdsThatCouldLeaveTheFolderAreRefusedAndLinksAreNotFollowed) {
  for (const std::string& bad : {std::string(""), std::string(".."), std::string("../data"), std::string("a/b"),
                                std::string(".hidden"), std::string("__proto__"), std::string("a\0b", 3),
                                std::string(101, 'a'), std::string("a b"), std::string("a.b")}) {
    EXPECT_FALSE(valid_instance_id(bad)) << bad;
    EXPECT_EQ(ask("instance_alive", bad), failure("invalid", "invalid instance id")) << bad;
    EXPECT_EQ(ask("hold_instance_alive", bad), failure("invalid", "invalid instance id")) << bad;
  }
  // 100 characters is the longest id that passes; the list above has the 101 case.
  EXPECT_TRUE(valid_instance_id(std::string(100, 'a')));
  EXPECT_EQ(call(dispatcher, json_call("instance_alive", {{"instanceId", 7}})).ok(), false);
  // Neither asking nor a refused hold creates the folder.
  EXPECT_FALSE(fs::exists(tmp / "data/alive"));

  // A link in the folder, or the folder itself a link, is never followed.
  fs::create_directories(tmp / "data/alive");
  put(tmp / "target", "");
  fs::create_symlink(tmp / "target", alive(kOther));
  // The target is a plain unlocked file, so following the link would have answered "dead".
  EXPECT_EQ(ask("instance_alive", kOther), "unknown");
  EXPECT_EQ(ask("hold_instance_alive", kOther)["kind"], "other");
  fs::remove_all(tmp / "data/alive");
  fs::create_directories(tmp / "elsewhere");
  fs::create_symlink(tmp / "elsewhere", tmp / "data/alive");
  put(tmp / ("elsewhere/" + kId), "");
  EXPECT_EQ(ask("instance_alive", kId), "unknown");
  EXPECT_NE(ask("hold_instance_alive", kId), true);
}

TEST_F(InstanceAliveTest, TheSweepRemovesOnlyOldFilesNoProcessHolds) {
  ASSERT_EQ(ask("hold_instance_alive", kId), true);
  const std::string young = "young-one", old = "old-one";
  put(alive(young), "");
  put(alive(old), "");
  put(tmp / "data/alive/not an id", "");
  struct utimbuf long_ago{1'000'000'000, 1'000'000'000};
  // One billion seconds after the epoch lies in 2001, far beyond the 3600 second age given to the
  // sweep. The third name has spaces, so it is no valid id and stays despite its age.
  for (const auto& name : {kId, old, std::string("not an id")}) ::utime(alive(name).c_str(), &long_ago);
  sweep_dead_instances(data(), 3600);
  EXPECT_TRUE(exists_nofollow(alive(kId)));  // old but held
  EXPECT_TRUE(exists_nofollow(alive(young)));
  EXPECT_FALSE(exists_nofollow(alive(old)));
  EXPECT_TRUE(exists_nofollow(alive("not an id")));
}

}  // namespace
