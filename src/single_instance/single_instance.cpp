/*
 * Decides through a non-blocking file lock whether this launch becomes the listening instance or
 * hands itself to the one already there. claim_first_usable() settles on a folder, and claim()
 * then alternates between trying the lock and calling forward() until one succeeds or time runs
 * out. The winner gets a Primary, whose thread accepts connections, passes each decoded launch to
 * the handler and answers "ok". The lock must be held for as long as the socket file exists,
 * because listen() removes whatever socket it finds there.
 */
#include "single_instance/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace quillora_lib::single_instance {

namespace {

using Clock = std::chrono::steady_clock;

std::string errno_text(int err) { return std::strerror(err); }

// Tries the folder itself first and creates parents only when one is missing: for /a/b/c with just
// /a present, the first mkdir gives ENOENT, the recursion makes /a/b, and the last line tries
// again. EEXIST counts as success even if the path is not a folder, so prepare_private_folder()
// has to look at what is there.
bool make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  if (!make_folder(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Fails when the path and its ending NUL do not fit in sun_path. On Linux that holds 108 bytes, so
// with "/instance.sock" taking 14 the folder may have at most 93.
bool socket_address(const std::string& folder, sockaddr_un& addr) {
  std::string path = folder + "/" + kSocketName;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, a peer that has already hung up would raise SIGPIPE and end the
    // process instead of returning an error.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Waits for `fd` to be readable until the deadline; false on timeout or error.
bool wait_readable(int fd, Clock::time_point deadline) {
  for (;;) {
    // Worked out afresh on each round, so interrupted polls cannot stretch the wait beyond the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// NotListening lets claim() try again until its deadline; Failed makes it give up at once.
enum class Forward { Done, NotListening, Failed };

// Sends the launch over one connection and waits for the answer. A connection that breaks off or
// stays unanswered also counts as NotListening, since the other side may be shutting down and
// about to release the lock.
Forward forward(const std::string& folder, const Launch& self, Clock::time_point deadline) {
  sockaddr_un addr{};
  if (!socket_address(folder, addr)) return Forward::Failed;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Forward::Failed;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return Forward::NotListening;
  }
  std::string message = encode_launch(self);
  Forward result = Forward::NotListening;
  // The message carries no length: closing the sending side is what tells handle() that it is
  // complete, while the answer can still come back.
  if (write_all(fd, message.data(), message.size()) && ::shutdown(fd, SHUT_WR) == 0) {
    std::string answer;
    char buf[16];
    // A stream may deliver the two bytes of "ok" separately, so reading goes on until both are in.
    while (answer.size() < 2 && wait_readable(fd, deadline)) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
    if (answer.rfind("ok", 0) == 0) result = Forward::Done;
  }
  ::close(fd);
  return result;
}

}  // namespace

EnvLookup process_env() {
  // An unset variable gives nullopt and an empty one an empty string; the value is copied out of
  // the environment.
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::vector<std::string> candidate_folders(const std::string& identifier, const EnvLookup& env) {
  std::vector<std::string> out;
  // Unset, empty and relative values are all passed over, so HOME is consulted whenever
  // XDG_CACHE_HOME is not an absolute path.
  auto absolute = [](const std::optional<std::string>& v) { return v && !v->empty() && v->front() == '/'; };
  if (auto runtime = env("XDG_RUNTIME_DIR"); absolute(runtime)) out.push_back(*runtime + "/" + identifier);
  if (auto cache = env("XDG_CACHE_HOME"); absolute(cache))
    out.push_back(*cache + "/" + identifier);
  else if (auto home = env("HOME"); absolute(home))
    out.push_back(*home + "/.cache/" + identifier);
  return out;
}

std::optional<std::string> prepare_private_folder(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return "the folder " + folder + " is not an absolute path";
  if (!make_folder(folder)) return "could not create " + folder + ": " + errno_text(errno);
  // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test below.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return "could not look at " + folder + ": " + errno_text(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != ::geteuid()) return folder + " belongs to another user";
  // Any permission bit for group or others is refused: 0750 & 0077 leaves 0050. The mode of an
  // existing folder is checked, not changed.
  if ((st.st_mode & 0077) != 0) return folder + " may be entered by other users (mode must be 0700)";
  return std::nullopt;
}

std::string encode_launch(const Launch& launch) {
  std::string out = launch.working_folder;
  out.push_back('\0');
  for (const auto& arg : launch.argv) {
    out += arg;
    out.push_back('\0');
  }
  return out;
}

// The inverse of encode_launch(): "/tmp", NUL, "app", NUL, NUL gives the folder /tmp and the
// arguments "app" and "". Requiring a NUL as the last byte ensures that each find() below
// succeeds, so `end` is a real position.
std::optional<Launch> decode_launch(const std::string& bytes) {
  if (bytes.empty() || bytes.back() != '\0' || bytes.size() > kMaxMessage) return std::nullopt;
  Launch launch;
  size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    std::string field = bytes.substr(start, end - start);
    if (first)
      launch.working_folder = std::move(field);
    else
      launch.argv.push_back(std::move(field));
    first = false;
    start = end + 1;
  }
  return launch;
}

std::unique_ptr<Primary> Primary::listen(const std::string& folder, int lock_fd, LaunchHandler handler,
                                         std::string& error) {
  std::unique_ptr<Primary> p(new Primary());
  p->folder_ = folder;
  p->lock_fd_ = lock_fd;
  p->handler_ = std::move(handler);

  sockaddr_un addr{};
  if (!socket_address(folder, addr)) {
    error = "the socket path in " + folder + " is too long";
    return nullptr;
  }
  // Holding the lock, any socket left here belongs to an instance that died.
  ::unlink(addr.sun_path);
  p->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The mode is narrowed before listen(), so no connection can be accepted while the socket file
  // still has its default permissions.
  if (p->listen_fd_ < 0 || ::bind(p->listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(addr.sun_path, 0600) != 0 || ::listen(p->listen_fd_, 16) != 0 ||
      ::pipe2(p->wake_pipe_, O_CLOEXEC) != 0) {
    error = "could not listen on " + std::string(addr.sun_path) + ": " + errno_text(errno);
    return nullptr;
  }
  try {
    // Started last, because serve() uses the socket, the pipe and the handler without any locking.
    p->thread_ = std::thread([raw = p.get()] { raw->serve(); });
  } catch (const std::exception& e) {
    error = std::string("could not start the listener: ") + e.what();
    return nullptr;
  }
  return p;
}

Primary::~Primary() { stop(); }

// The order matters: the thread is woken and joined before the descriptors it polls are closed,
// and the socket file goes before the lock, or it could be the next instance's new socket that
// gets removed. Descriptors are reset to -1, so a second call does nothing. The handler must not
// call this, as the listener thread would be joining itself.
void Primary::stop() {
  if (thread_.joinable()) {
    char b = 1;
    (void)!::write(wake_pipe_[1], &b, 1);
    thread_.join();
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    sockaddr_un addr{};
    if (socket_address(folder_, addr)) ::unlink(addr.sun_path);
    listen_fd_ = -1;
  }
  for (int& fd : wake_pipe_)
    if (fd >= 0) ::close(fd), fd = -1;
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);  // releases the lock
    lock_fd_ = -1;
  }
}

// Handles one connection at a time and sleeps without a timeout in between; the byte written by
// stop() is what ends the loop.
void Primary::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket, so stopping wins over launches still waiting to be accepted.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handle(fd);
    ::close(fd);
  }
}

void Primary::handle(int fd) {
  // Only this user's own launches may hand over files.
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
    std::fputs("[quillora] ignored a second launch from another user\n", stderr);
    return;
  }
  // A launch that stalls must not hold up the next ones for long.
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  std::string message;
  char buf[4096];
  for (;;) {
    if (!wait_readable(fd, deadline)) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    // The sender has shut down its writing side, so the message is complete.
    if (n == 0) break;
    message.append(buf, static_cast<size_t>(n));
    // Checked while reading, so an endless message cannot fill memory before the deadline.
    if (message.size() > kMaxMessage) return;
  }
  auto launch = decode_launch(message);
  if (!launch) return;
  // An exception leaving the listener thread would terminate the whole process.
  try {
    handler_(std::move(*launch));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[quillora] could not take a second launch: %s\n", e.what());
  }
  // Sent only once the handler is finished, even if it threw, so the handler's running time counts
  // against the sender's patience.
  write_all(fd, "ok", 2);
}

Claim claim(const std::string& folder, const Launch& self, LaunchHandler on_second_launch,
            std::chrono::milliseconds patience) {
  Claim out;
  const std::string lock_path = folder + "/" + kLockName;
  // The lock belongs to the open file, not to the file's existence, so a leftover lock file does
  // no harm. O_CLOEXEC matters because a child process that inherited the descriptor would keep
  // the lock held after this process ended.
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    out.error = "could not open " + lock_path + ": " + errno_text(errno);
    return out;
  }
  const auto deadline = Clock::now() + patience;
  for (;;) {
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      out.primary = Primary::listen(folder, lock_fd, std::move(on_second_launch), out.error);
      if (!out.primary) {
        ::close(lock_fd);
        return out;
      }
      out.role = Claim::Role::Primary;
      return out;
    }
    // EWOULDBLOCK means another process holds the lock. Other errors end here with the role left
    // at its default, Unavailable.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      out.error = "could not lock " + lock_path + ": " + errno_text(errno);
      ::close(lock_fd);
      return out;
    }
    // Checked only once the lock turns out to be taken: a launch that becomes the running instance
    // itself has no size limit.
    if (encode_launch(self).size() > kMaxMessage) {
      ::close(lock_fd);
      out.role = Claim::Role::TooLarge;
      out.error = "the launch's arguments are larger than the " + std::to_string(kMaxMessage) +
                  " bytes the running Quillora takes";
      return out;
    }
    // The running instance may still be starting, or may have just died:
    // keep trying both the socket and the lock until patience runs out.
    Forward f = forward(folder, self, deadline);
    if (f == Forward::Done) {
      ::close(lock_fd);
      out.role = Claim::Role::Forwarded;
      return out;
    }
    if (f == Forward::Failed || Clock::now() >= deadline) {
      ::close(lock_fd);
      out.role = f == Forward::Failed ? Claim::Role::Unavailable : Claim::Role::NoAnswer;
      out.error = "the running instance in " + folder + " did not answer";
      return out;
    }
    // With the default patience of 5000 ms this pause allows at most about 200 rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

// The first folder that passes both checks is final: whatever claim() returns for it, later
// folders are not tried. If none passes, the role stays Unavailable and the error describes the
// last folder looked at.
Claim claim_first_usable(const std::vector<std::string>& folders, const Launch& self,
                         LaunchHandler on_second_launch) {
  Claim out;
  for (const auto& folder : folders) {
    // A folder whose socket name would not fit is passed over by every
    // launch alike, so all of them meet in the same next folder.
    sockaddr_un addr{};
    if (!socket_address(folder, addr)) {
      out.error = "the folder " + folder + " is too long for the instance socket";
      continue;
    }
    if (auto problem = prepare_private_folder(folder)) {
      out.error = *problem;
      continue;
    }
    return claim(folder, self, std::move(on_second_launch));
  }
  if (out.error.empty()) out.error = "no folder for the instance lock";
  return out;
}

}  // namespace quillora_lib::single_instance
