#include "files/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <thread>

#include "lib/path_resolve.hpp"
#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

namespace {

constexpr int kTempNameAttempts = 64;

// Owns the temporary file until it is renamed: closes it and removes it on
// every other way out, exceptions included.
class TempFile {
 public:
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty() && !committed_) ::unlink(path_.c_str());
  }
  void open(std::string path, int fd) {
    path_ = std::move(path);
    fd_ = fd;
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void commit() { committed_ = true; }

 private:
  std::string path_;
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

}  // namespace

WriteSeam WriteSeam::real() {
  return WriteSeam{
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      [](int fd) { return ::fsync(fd); },
      [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); },
  };
}

std::chrono::milliseconds retry_pause(std::uint32_t k) {
  return std::chrono::milliseconds(std::min<std::uint64_t>(80ull * k, 800));
}

AtomicWriter::AtomicWriter(WriteSeam seam) : seam_(std::move(seam)) {}

std::optional<std::string> AtomicWriter::temp_path_for(const std::string& path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  std::uint64_t n = temp_counter_.fetch_add(1, std::memory_order_relaxed);
  std::string temp = "." + to_text_lossy(*name) + ".ql-tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(n);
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
  if (!file_name(path)) return IoError::own("path has no file name");
  std::shared_ptr<PathLock> lock = lock_for(key_path(path));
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
  return write_locked(path, bytes, retries);
}

IoResult AtomicWriter::write_locked(const std::string& path, ByteSpan bytes, std::uint32_t retries) {
  TempFile temp;
  for (int attempt = 0;; ++attempt) {
    auto temp_path = temp_path_for(path);
    if (!temp_path) return IoError::own("path has no file name");
    // O_EXCL never follows a link, so nothing planted at the name is reused.
    int fd = ::open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp.open(*temp_path, fd);
      break;
    }
    if (errno != EEXIST || attempt + 1 >= kTempNameAttempts) return IoError::from_errno(errno);
  }
  if (auto e = write_all(seam_, temp.fd(), bytes)) return e;
  if (seam_.fsync(temp.fd()) != 0) return IoError::from_errno(errno);
  if (temp.close() != 0) return IoError::from_errno(errno);

  for (std::uint32_t attempt = 0;; ++attempt) {
    if (seam_.rename(temp.path().c_str(), path.c_str()) == 0) break;
    int error = errno;
    if (attempt >= retries || error == ENOENT) return IoError::from_errno(error);
    seam_.pause(retry_pause(attempt + 1));
  }
  temp.commit();

  // The rename lives in the folder's entries: sync them too. A folder we
  // cannot open, or one on a file system that cannot sync folders, is left.
  std::string folder = parent_of(path);
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    int rc = seam_.sync_folder(dir);
    int error = errno;
    ::close(dir);
    if (rc != 0 && error != EINVAL && error != ENOTSUP) return IoError::from_errno(error);
  }
  return std::nullopt;
}

IoResult AtomicWriter::write_new_atomic(const std::string& path, ByteSpan bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return IoError::from_errno(errno);
  ::close(fd);
  if (auto e = write_atomic_retrying(path, bytes, 10)) {
    ::unlink(path.c_str());
    return e;
  }
  return std::nullopt;
}

}  // namespace quillora_lib::files
