// The instance locks in "alive/". A lock is taken on a temporary file that is
// then renamed to its place, so a checker finds the file either missing or
// locked while its instance lives; a file found unlocked belongs to a process
// that has ended.
#include "files/instance_alive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "files/command_support.hpp"
#include "lib/path_text.hpp"

namespace quillora_lib::files {

namespace {

using K = FileErrorKindOrPolicy;

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The folder "alive" as a descriptor, never through a link; made when `make`.
UniqueFd open_alive_folder(const std::string& local_data, bool make, int* error) {
  *error = 0;
  if (local_data.empty()) {
    *error = ENOENT;
    return {};
  }
  const std::string folder = join_path(local_data, kAliveFolder);
  if (make) {
    ::mkdir(local_data.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
  }
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) *error = errno;
  return fd;
}

// The lock state of one file in the folder: open it without following a link
// and ask for a shared lock without waiting.
Liveness liveness_at(int folder, const std::string& name) {
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return Liveness::Unknown;
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Liveness::Unknown;
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return Liveness::Dead;
  return errno == EWOULDBLOCK ? Liveness::Alive : Liveness::Unknown;
}

}  // namespace

bool valid_instance_id(const std::string& id) {
  if (id.empty() || id.size() > 100) return false;
  if (!((id[0] >= 'a' && id[0] <= 'z') || (id[0] >= 'A' && id[0] <= 'Z') || (id[0] >= '0' && id[0] <= '9')))
    return false;
  for (char c : id)
    if (!id_char(c)) return false;
  return true;
}

const char* liveness_word(Liveness liveness) {
  switch (liveness) {
    case Liveness::Alive: return "alive";
    case Liveness::Dead: return "dead";
    case Liveness::Unknown: break;
  }
  return "unknown";
}

Liveness instance_liveness(const std::string& local_data, const std::string& id) {
  if (!valid_instance_id(id)) return Liveness::Unknown;
  int error = 0;
  UniqueFd folder = open_alive_folder(local_data, false, &error);
  if (!folder) return Liveness::Unknown;
  return liveness_at(folder.get(), id);
}

InstanceAlive::~InstanceAlive() {
  std::lock_guard<std::mutex> lock(mutex_);
  give_up_locked();
}

void InstanceAlive::give_up_locked() {
  if (!fd_) return;
  // Removed while still locked: a checker sees it locked or not at all.
  ::unlink(path_.c_str());
  fd_ = UniqueFd();
  path_.clear();
  id_.clear();
}

std::optional<std::string> InstanceAlive::held_id() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!fd_) return std::nullopt;
  return id_;
}

IoResult InstanceAlive::hold(const std::string& local_data, const std::string& id) {
  if (!valid_instance_id(id)) return IoError::own("invalid instance id");
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ && id_ == id) return std::nullopt;
  int error = 0;
  UniqueFd folder = open_alive_folder(local_data, true, &error);
  if (!folder) return IoError::from_errno(error);

  const std::string temp = "." + id + ".taking-" + std::to_string(::getpid());
  ::unlinkat(folder.get(), temp.c_str(), 0);
  UniqueFd fd(::openat(folder.get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return IoError::from_errno(errno);
  auto drop_temp = [&] { ::unlinkat(folder.get(), temp.c_str(), 0); };
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    drop_temp();
    return IoError::from_errno(e);
  }
  // Never over a file of the same name: a living holder keeps it.
  if (::linkat(folder.get(), temp.c_str(), folder.get(), id.c_str(), 0) != 0) {
    int e = errno;
    drop_temp();
    if (e != EEXIST) return IoError::from_errno(e);
    // Left by a process that ended: take its lock where it lies.
    UniqueFd existing(::openat(folder.get(), id.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!existing) return IoError::from_errno(errno);
    if (::flock(existing.get(), LOCK_EX | LOCK_NB) != 0) return IoError::own("the instance id is held by a running instance");
    fd = std::move(existing);
  } else {
    drop_temp();
  }
  give_up_locked();
  fd_ = std::move(fd);
  path_ = join_path(join_path(local_data, kAliveFolder), id);
  id_ = id;
  return std::nullopt;
}

void sweep_dead_instances(const std::string& local_data, long long max_age_seconds) {
  int error = 0;
  UniqueFd folder = open_alive_folder(local_data, false, &error);
  if (!folder) return;
  std::vector<std::string> names;
  {
    DIR* dir = ::fdopendir(::dup(folder.get()));
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (valid_instance_id(name)) names.push_back(std::move(name));
    }
    ::closedir(dir);
  }
  const std::time_t now = std::time(nullptr);
  for (const auto& name : names) {
    UniqueFd fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime <= max_age_seconds) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlinkat(folder.get(), name.c_str(), 0);
  }
}

void register_instance_alive_commands(Dispatcher& dispatcher, std::string local_data, const ManagedStates& states) {
  // Unlocked files of instances gone for longer than any session or lease is kept.
  constexpr long long kSweepAfterSeconds = 31LL * 24 * 60 * 60;
  dispatcher.add("hold_instance_alive", CommandMode::Async, [local_data, &states](const CommandRequest& req) {
    std::string id = arg_string(req, "instanceId");
    if (!valid_instance_id(id)) return refuse(K::Invalid, "invalid instance id");
    if (auto e = states.get<InstanceAlive>().hold(local_data, id)) {
      std::fprintf(stderr, "[quillora] could not hold the instance lock: %s\n", e->display().c_str());
      return fail(FileError::io(*e));
    }
    sweep_dead_instances(local_data, kSweepAfterSeconds);
    return CommandReply::value(true);
  });
  dispatcher.add("instance_alive", CommandMode::Async, [local_data](const CommandRequest& req) {
    std::string id = arg_string(req, "instanceId");
    if (!valid_instance_id(id)) return refuse(K::Invalid, "invalid instance id");
    return CommandReply::value(liveness_word(instance_liveness(local_data, id)));
  });
}

}  // namespace quillora_lib::files
