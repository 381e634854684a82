#include "files/atomic_write.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <exception>
#include <thread>

#include "lib/path_resolve.hpp"
#include "lib/path_text.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

namespace {

constexpr int kTempNameAttempts = 64;

// One counter for the whole process: two writers never make the same name.
std::atomic<std::uint64_t> temp_counter{0};

// Owns the temporary file until it is renamed: closes it and removes it on
// every other way out, exceptions included.
class TempFile {
 public:
  explicit TempFile(int folder) : folder_(folder) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty() && !committed_) ::unlinkat(folder_, name_.c_str(), 0);
  }
  void open(std::string name, int fd) {
    name_ = std::move(name);
    fd_ = fd;
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void commit() { committed_ = true; }

 private:
  int folder_;
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

IoResult write_all(const WriteSeam& seam, int fd, ByteSpan bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = seam.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoError::from_errno(errno);
    }
    if (n == 0) return IoError::from_errno(EIO);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// The permission bits the new file takes over: those of the regular file it
// replaces; none for a new name (the creation mask then decides).
std::optional<mode_t> kept_mode(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode & 0777;
}

}  // namespace

WriteSeam WriteSeam::real() {
  return WriteSeam{
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](int folder, const char* from, const char* to) { return ::renameat(folder, from, folder, to); },
      [](int fd) { return ::fsync(fd); },
      [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); },
      [](int folder, const char* from, const char* to) {
        if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return -1;
        // A file system without the no-replace rename: a hard link is just as
        // exclusive, and the temporary name is dropped after it.
        if (::linkat(folder, from, folder, to, 0) != 0) return -1;
        ::unlinkat(folder, from, 0);
        return 0;
      },
  };
}

std::optional<long> temp_name_pid(const std::string& name) {
  constexpr std::string_view marker = ".ql-tmp-";
  if (name.empty() || name[0] != '.') return std::nullopt;
  std::size_t at = name.rfind(marker);
  if (at == std::string::npos || at == 0) return std::nullopt;
  std::string_view rest = std::string_view(name).substr(at + marker.size());
  std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() || dash > 9) return std::nullopt;
  long pid = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i == dash) continue;
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    if (i < dash) pid = pid * 10 + (rest[i] - '0');
  }
  if (pid <= 0) return std::nullopt;
  return pid;
}

std::string next_temp_name(const std::string& name) {
  std::uint64_t n = temp_counter.fetch_add(1, std::memory_order_relaxed);
  return "." + to_text_lossy(name) + ".ql-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
}

std::chrono::milliseconds retry_pause(std::uint32_t k) {
  return std::chrono::milliseconds(std::min<std::uint64_t>(80ull * k, 800));
}

AtomicWriter::AtomicWriter(WriteSeam seam) : seam_(std::move(seam)) {}

std::optional<std::string> AtomicWriter::temp_path_for(const std::string& path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  std::string temp = next_temp_name(*name);
  std::string folder = parent_of(path);
  return folder.empty() ? temp : join_path(folder, temp);
}

std::string AtomicWriter::key_path(const std::string& path) { return canonical_folder_key(path); }

std::shared_ptr<AtomicWriter::PathLock> AtomicWriter::lock_for(const std::string& key) {
  std::lock_guard hold(table_mutex_);
  for (auto it = table_.begin(); it != table_.end();) {
    if (it->second.expired()) it = table_.erase(it);
    else ++it;
  }
  auto& slot = table_[key];
  if (auto live = slot.lock()) return live;
  auto fresh = std::make_shared<PathLock>();
  slot = fresh;
  return fresh;
}

std::size_t AtomicWriter::lock_table_size() {
  std::lock_guard hold(table_mutex_);
  std::size_t live = 0;
  for (auto& [key, lock] : table_) live += lock.expired() ? 0 : 1;
  return live;
}

IoResult AtomicWriter::write_atomic_retrying(const std::string& path, ByteSpan bytes,
                                             std::uint32_t retries) {
  return write_path(path, bytes, retries, /*exclusive=*/false);
}

IoResult AtomicWriter::write_new_atomic(const std::string& path, ByteSpan bytes) {
  return write_path(path, bytes, 10, /*exclusive=*/true);
}

IoResult AtomicWriter::write_atomic_at(int folder, const std::string& name, const std::string& key, ByteSpan bytes,
                                       std::uint32_t retries) {
  return write_with_lock(folder, name, key, bytes, retries, /*exclusive=*/false);
}

IoResult AtomicWriter::write_new_atomic_at(int folder, const std::string& name, const std::string& key,
                                           ByteSpan bytes) {
  return write_with_lock(folder, name, key, bytes, 10, /*exclusive=*/true);
}

IoResult AtomicWriter::write_path(const std::string& path, ByteSpan bytes, std::uint32_t retries, bool exclusive) {
  auto name = file_name(path);
  if (!name) return IoError::own("path has no file name");
  std::string parent = parent_of(path);
  // The folder as the caller names it (links on the way followed); every
  // step after this is relative to it, so a folder renamed meanwhile takes
  // the temporary file and the target along.
  UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return IoError::from_errno(errno);
  return write_with_lock(folder.get(), *name, key_path(path), bytes, retries, exclusive);
}

IoResult AtomicWriter::write_with_lock(int folder, const std::string& name, const std::string& key, ByteSpan bytes,
                                       std::uint32_t retries, bool exclusive) {
  std::shared_ptr<PathLock> lock = lock_for(key);
  std::unique_lock hold(lock->mutex);
  if (lock->broken) return IoError::own("atomic write queue unavailable");
  // A writer that leaves by an exception marks the lock, so the writers
  // queued behind it fail instead of writing over a state nobody checked.
  struct BreakOnUnwind {
    PathLock& lock;
    int pending = std::uncaught_exceptions();
    ~BreakOnUnwind() {
      if (std::uncaught_exceptions() > pending) lock.broken = true;
    }
  } guard{*lock};
  return write_locked(folder, name, bytes, retries, exclusive);
}

IoResult AtomicWriter::write_locked(int folder, const std::string& name, ByteSpan bytes, std::uint32_t retries,
                                    bool exclusive) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // A name already taken is told before any bytes are written.
    if (exclusive) return IoError::from_errno(EEXIST);
    // A FIFO, socket, device or folder under the name is no file to replace.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return IoError::own(kNotRegularFile);
  }
  std::optional<mode_t> mode = exclusive ? std::nullopt : kept_mode(folder, name);
  TempFile temp(folder);
  for (int attempt = 0;; ++attempt) {
    std::string temp_name = next_temp_name(name);
    // O_EXCL never follows a link, so nothing planted at the name is reused.
    int fd = ::openat(folder, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp.open(std::move(temp_name), fd);
      break;
    }
    if (errno != EEXIST || attempt + 1 >= kTempNameAttempts) return IoError::from_errno(errno);
  }
  // The creation mask may have cut bits the replaced file had.
  if (mode && ::fchmod(temp.fd(), *mode) != 0) return IoError::from_errno(errno);
  if (auto e = write_all(seam_, temp.fd(), bytes)) return e;
  if (seam_.fsync(temp.fd()) != 0) return IoError::from_errno(errno);
  if (temp.close() != 0) return IoError::from_errno(errno);

  const auto& rename = exclusive ? seam_.rename_exclusive : seam_.rename;
  for (std::uint32_t attempt = 0;; ++attempt) {
    if (rename(folder, temp.name().c_str(), name.c_str()) == 0) break;
    int error = errno;
    if (attempt >= retries || error == ENOENT || error == EEXIST) return IoError::from_errno(error);
    seam_.pause(retry_pause(attempt + 1));
  }
  temp.commit();

  // The rename lives in the folder's entries: sync them too. The new file is
  // in place whatever happens now, so a failed sync is told, not undone. A
  // file system that cannot sync folders is left alone.
  UniqueFd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) {
    int rc = seam_.sync_folder(dir.get());
    int error = errno;
    if (rc != 0 && error != EINVAL && error != ENOTSUP)
      std::fprintf(stderr, "[quillora] saved, but the folder could not be flushed to disk: %s\n", std::strerror(error));
  }
  return std::nullopt;
}

}  // namespace quillora_lib::files
