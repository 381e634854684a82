/*
 * Checks that launches sharing a folder settle on one primary and that the others hand it their
 * working folder and arguments. Real child processes take part: spawn forks and runs a body that
 * calls claim, the outcome returns as text through a pipe, and finish collects it and reaps the
 * child. An Inbox gathers what a primary receives. Other tests cover the checks on the folder, the
 * list of candidate folders, the wire format and the refusal of launches from another user or of
 * too great a size.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "lifecycle_fixtures.hpp"
#include "single_instance/single_instance.hpp"

using namespace quillora_lib::single_instance;
using lifecycle_test::TempDir;
using namespace std::chrono_literals;

namespace {

// Blocks until the last write end of fd is closed; a read error also ends it, with the text so
// far.
std::string read_all(int fd) {
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// The "!" uses the result of write, since GCC warns about an ignored result even behind a plain
// void cast.
void write_text(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }

// Collects the launches a primary receives.
struct Inbox {
  // Guards launches. Hold it while reading them if a primary may still be delivering.
  std::mutex m;
  std::condition_variable cv;
  std::vector<Launch> launches;
  // The handler keeps a pointer to this Inbox, so declare the Inbox before the Claim that uses it;
  // it is then destroyed after it.
  LaunchHandler handler() {
    return [this](Launch l) {
      std::lock_guard lock(m);
      launches.push_back(std::move(l));
      cv.notify_all();
    };
  }
  // Returns true as soon as n or more launches are in, false if the limit passes first.
  bool wait_for(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, limit, [&] { return launches.size() >= n; });
  }
};

// Runs `body` in a child process; its text comes back through the pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// The child works on copies of whatever body captures, so changes it makes there stay invisible to
// the test. Only the returned text crosses over.
template <typename Body>
Child spawn(Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string text = body();
    // The body's locals, such as a Claim, are already destroyed here. _exit then skips exit
    // handlers, so the child does not run the test program's own shutdown.
    write_text(fds[1], text);
    ::_exit(0);
  }
  ::close(fds[1]);
  // With the parent's write end closed, the child holds the last one, and its exit gives read_all
  // the end of file.
  return {pid, fds[0]};
}

// Reads before waiting: a child blocked on a full pipe would never exit, and waiting first would
// hang both.
std::string finish(Child& c) {
  std::string text = read_all(c.out);
  ::close(c.out);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  return text;
}

std::string private_folder(const TempDir& dir) {
  std::string folder = dir.path() + "/run/com.fenwarder.quillora";
  // nullopt means success; otherwise the result is a text that names the problem.
  EXPECT_EQ(prepare_private_folder(folder), std::nullopt);
  return folder;
}

}  // namespace

TEST(SingleInstance, FourLaunchesAtOnceGiveExactlyOnePrimary) {
  TempDir dir;
  std::string folder = private_folder(dir);
  // A starting gate to which nothing is written. read returns 0 once the last write end is closed,
  // so each child first closes its inherited go[1]; one that kept it would hold back the whole
  // group.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<Child> children;
  for (int i = 0; i < 4; ++i) {
    children.push_back(spawn([&, i] {
      ::close(go[1]);
      char b;
      (void)!::read(go[0], &b, 1);  // all start together when the pipe closes
      Inbox inbox;
      Launch self{"/work/" + std::to_string(i), {"quillora", "chart" + std::to_string(i) + ".qlc"}};
      Claim c = claim(folder, self, inbox.handler());
      if (c.role == Claim::Role::Forwarded) return std::string("forwarded");
      if (c.role != Claim::Role::Primary) return "failed: " + c.error;
      // The primary has to stay alive until the other three have handed over, because its Claim
      // ends with this body.
      bool all = inbox.wait_for(3, 10s);
      std::string text = all ? "primary" : "primary missing launches";
      std::lock_guard lock(inbox.m);
      for (const auto& l : inbox.launches) text += "|" + l.working_folder + " " + l.argv.at(1);
      return text;
    }));
  }
  ::close(go[0]);
  ::close(go[1]);

  int primaries = 0, forwarded = 0;
  std::string primary_text;
  for (auto& c : children) {
    std::string text = finish(c);
    // rfind at position 0 tests for a prefix. "primary missing launches" therefore counts as a
    // primary as well, and the check for "primary|" tells the two apart.
    if (text.rfind("primary", 0) == 0) ++primaries, primary_text = text;
    if (text == "forwarded") ++forwarded;
  }
  EXPECT_EQ(primaries, 1);
  EXPECT_EQ(forwarded, 3);
  EXPECT_EQ(primary_text.rfind("primary|", 0), 0u) << primary_text;
  // The other three arrived, each with its own working folder and arguments.
  int found = 0;
  // Looks for each of the four launches. The primary's own is not in its inbox, so 3 are found,
  // and exactly three bars show that none came twice.
  for (int i = 0; i < 4; ++i)
    found += primary_text.find("|/work/" + std::to_string(i) + " chart" + std::to_string(i) + ".qlc") !=
             std::string::npos;
  EXPECT_EQ(found, 3) << primary_text;
  EXPECT_EQ(std::count(primary_text.begin(), primary_text.end(), '|'), 3);
}

TEST(SingleInstance, KilledPrimaryIsReplacedByTheNextLaunch) {
  TempDir dir;
  std::string folder = private_folder(dir);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // A bare fork rather than spawn, because this child must report and then live on as the primary.
  pid_t first = ::fork();
  if (first == 0) {
    Inbox inbox;
    Claim c = claim(folder, {"/", {"quillora"}}, inbox.handler());
    write_text(ready[1], c.role == Claim::Role::Primary ? "P" : "x");
    for (;;) ::pause();
  }
  char b = 0;
  // Waits until the child's claim is settled, so the claim below cannot get in first.
  ASSERT_EQ(::read(ready[0], &b, 1), 1);
  ASSERT_EQ(b, 'P');

  // While it runs, a launch is handed over to it.
  Inbox unused;
  EXPECT_EQ(claim(folder, {"/", {"quillora"}}, unused.handler()).role, Claim::Role::Forwarded);

  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  // SIGKILL allows no cleanup, so the socket file outlives its owner, while the kernel releases a
  // flock with the process. The file alone is no proof of a running primary.
  ASSERT_TRUE(std::filesystem::exists(folder + "/instance.sock"));  // left behind

  Inbox inbox;
  Claim next = claim(folder, {"/", {"quillora"}}, inbox.handler());
  ASSERT_EQ(next.role, Claim::Role::Primary) << next.error;

  Child later = spawn([&] {
    Inbox none;
    Claim c = claim(folder, {"/home/m/charts", {"quillora", "rose.qlc", "--x"}}, none.handler());
    return std::string(c.role == Claim::Role::Forwarded ? "forwarded" : "other");
  });
  EXPECT_EQ(finish(later), "forwarded");
  ASSERT_TRUE(inbox.wait_for(1, 5s));
  EXPECT_EQ(inbox.launches[0].working_folder, "/home/m/charts");
  EXPECT_EQ(inbox.launches[0].argv, (std::vector<std::string>{"quillora", "rose.qlc", "--x"}));

  // stop() removes the socket file and gives up the role at once: the claim below becomes primary
  // although next is still in scope.
  next.primary->stop();
  EXPECT_FALSE(std::filesystem::exists(folder + "/instance.sock"));
  EXPECT_EQ(claim(folder, {"/", {"quillora"}}, unused.handler()).role, Claim::Role::Primary);
}

TEST(SingleInstance, LockHeldButNobodyListeningIsNoAnswer) {
  TempDir dir;
  std::string folder = private_folder(dir);
  int fd = ::open((folder + "/instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  // A flock belongs to the open file description, so this one blocks a separate open of the same
  // file even within one process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  Inbox inbox;
  // The 200 ms limit keeps the wait for an answer short.
  Claim c = claim(folder, {"/", {"quillora"}}, inbox.handler(), 200ms);
  EXPECT_EQ(c.role, Claim::Role::NoAnswer);
  ::close(fd);
}

TEST(SingleInstance, FolderMustBePrivateToThisUser) {
  TempDir dir;
  std::string nested = dir.path() + "/cache/deeper/com.fenwarder.quillora";
  // The parent folders cache and deeper do not exist yet either and have to be created on the way.
  EXPECT_EQ(prepare_private_folder(nested), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat(nested.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // mkdir's mode is cut by the umask, which could leave the folder private by accident. The chmod
  // makes sure it really is 0755.
  std::string open_folder = dir.path() + "/open";
  ::mkdir(open_folder.c_str(), 0755);
  ::chmod(open_folder.c_str(), 0755);
  EXPECT_NE(prepare_private_folder(open_folder), std::nullopt);

  // The target was accepted above, so a refusal here can only be due to the link itself.
  std::string link = dir.path() + "/link";
  ASSERT_EQ(::symlink(nested.c_str(), link.c_str()), 0);
  EXPECT_NE(prepare_private_folder(link), std::nullopt);

  EXPECT_NE(prepare_private_folder("relative/folder"), std::nullopt);

  // Giving a folder to another user needs root, so other runs leave this part out.
  if (::geteuid() == 0) {
    std::string foreign = dir.path() + "/foreign";
    ::mkdir(foreign.c_str(), 0700);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    auto problem = prepare_private_folder(foreign);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("another user"), std::string::npos);
  }

  // The first usable candidate wins; an unusable one is passed over.
  Inbox inbox;
  Claim c = claim_first_usable({open_folder, nested}, {"/", {"quillora"}}, inbox.handler());
  ASSERT_EQ(c.role, Claim::Role::Primary) << c.error;
  EXPECT_EQ(c.primary->folder(), nested);
}

TEST(SingleInstance, CandidateFolders) {
  using Env = std::map<std::string, std::string>;
  // The lookup captures its own copy of env and returns nullopt for an unset name, which keeps
  // "unset" apart from "set but empty".
  auto folders = [](Env env) {
    return candidate_folders("com.fenwarder.quillora", [env](const char* n) -> std::optional<std::string> {
      auto it = env.find(n);
      return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(folders({{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/home/m"}}),
            (V{"/run/user/1000/com.fenwarder.quillora", "/home/m/.cache/com.fenwarder.quillora"}));
  // An empty XDG_RUNTIME_DIR counts as unset, and XDG_CACHE_HOME replaces the .cache folder under
  // HOME instead of adding to it.
  EXPECT_EQ(folders({{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/home/m"}}),
            (V{"/c/com.fenwarder.quillora"}));
  // A relative path is dropped, and without HOME no candidate remains.
  EXPECT_EQ(folders({{"XDG_RUNTIME_DIR", "run"}}), V{});
}

TEST(SingleInstance, WireFormatKeepsEveryArgument) {
  // The arguments include an empty one, outer spaces and the byte 0xff, which is not valid UTF-8,
  // so the format must carry raw bytes and exact lengths.
  Launch l{"/home/m/my charts", {"quillora", "", " spaced ", "quillora:x", "caf\xc3\xa9\xff"}};
  auto back = decode_launch(encode_launch(l));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->working_folder, l.working_folder);
  EXPECT_EQ(back->argv, l.argv);
  EXPECT_FALSE(decode_launch(""));
  EXPECT_FALSE(decode_launch("no end"));
}

TEST(SingleInstance, LaunchFromAnotherUserIsDropped) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  std::string folder = private_folder(dir);
  Inbox inbox;
  Claim c = claim(folder, {"/", {"quillora"}}, inbox.handler());
  ASSERT_EQ(c.role, Claim::Role::Primary);
  // Open the way on purpose, so only the peer check stands between them.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir.path() + "/run").c_str(), 0755);
  ::chmod(folder.c_str(), 0755);
  ::chmod((folder + "/instance.sock").c_str(), 0777);

  // Capture before the stranger connects: the primary may log at once.
  ::testing::internal::CaptureStderr();
  Child stranger = spawn([&] {
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no setuid");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = folder + "/instance.sock";
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return std::string("no connect");
    // The primary may hang up before reading. MSG_NOSIGNAL turns that into an error result instead
    // of a SIGPIPE that would kill the child.
    std::string msg = encode_launch({"/", {"quillora", "/etc/shadow"}});
    (void)!::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // SHUT_WR has marked the end of the message while leaving this direction open. Nothing after
    // "answer:" means the primary closed without replying.
    return "answer:" + read_all(fd);
  });
  EXPECT_EQ(finish(stranger), "answer:");
  // Stopped before the checks, since the inbox is read below without its lock.
  c.primary->stop();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("another user"), std::string::npos);
  EXPECT_TRUE(inbox.launches.empty());
}

TEST(SingleInstance, AFolderTooLongForTheSocketIsPassedOverByEveryLaunch) {
  TempDir dir;
  // The 120 letters alone exceed the 108 bytes Linux allows for a socket path.
  std::string too_long = dir.path() + "/" + std::string(120, 'r') + "/com.fenwarder.quillora";
  std::string cache = dir.path() + "/cache/com.fenwarder.quillora";
  Inbox inbox;
  Claim first = claim_first_usable({too_long, cache}, {"/", {"quillora"}}, inbox.handler());
  ASSERT_EQ(first.role, Claim::Role::Primary) << first.error;
  EXPECT_EQ(first.primary->folder(), cache);
  // A second launch meets the first in the same folder: never two instances.
  Child second = spawn([&] {
    Inbox none;
    Claim c = claim_first_usable({too_long, cache}, {"/", {"quillora", "a.qlc"}}, none.handler());
    return std::string(c.role == Claim::Role::Forwarded ? "forwarded" : "other: " + c.error);
  });
  EXPECT_EQ(finish(second), "forwarded");
  first.primary->stop();
}

TEST(SingleInstance, ALaunchTooLargeToHandOverIsRefusedClearly) {
  TempDir dir;
  std::string folder = private_folder(dir);
  Inbox inbox;
  Claim first = claim(folder, {"/", {"quillora"}}, inbox.handler());
  ASSERT_EQ(first.role, Claim::Role::Primary);
  Child big = spawn([&] {
    Inbox none;
    // The one argument already has kMaxMessage bytes, so the folder and program name take the
    // message over the limit.
    Claim c = claim(folder, {"/", {"quillora", std::string(kMaxMessage, 'x')}}, none.handler(), 2s);
    return c.role == Claim::Role::TooLarge ? c.error : std::string("other");
  });
  EXPECT_NE(finish(big).find("larger than the 1048576 bytes the running Quillora takes"), std::string::npos);
  EXPECT_TRUE(inbox.launches.empty());
  first.primary->stop();
}
