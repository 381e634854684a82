#pragma once
// Every file the native side writes goes through here (charts, recovery
// copies, exports, the records, and the page's own files through the fs
// service): the bytes land in a hidden temporary sibling made relative to the
// folder's descriptor, are flushed, and the sibling is renamed over the
// target, so a reader sees the old file or the whole new one. The target's
// permission bits are kept; a new file gets 0666 less the creation mask.
// Writes to one target queue on that target's lock; writes to different
// targets run side by side.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "files/file_error.hpp"

namespace quillora_lib::files {

using ByteSpan = std::span<const std::uint8_t>;
inline constexpr const char* kNotRegularFile = "not a regular file";
inline ByteSpan bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The calls a write makes that can fail on a real disk; tests replace them to
// inject ENOSPC, EROFS, a rename that fails a few times, and so on. Each
// answers like the system call (-1 and errno on failure).
struct WriteSeam {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  // Names inside the open folder `folder`.
  std::function<int(int folder, const char* from, const char* to)> rename;
  std::function<int(int folder_fd)> sync_folder;
  std::function<void(std::chrono::milliseconds)> pause;
  // A rename that fails with EEXIST instead of replacing an existing `to`.
  std::function<int(int folder, const char* from, const char* to)> rename_exclusive;

  static WriteSeam real();
};

// The pid in a temporary name ".<name>.ql-tmp-<pid>-<counter>"; nothing when
// `file_name` is not one. The launch sweep tells a dead writer's leftovers by it.
std::optional<long> temp_name_pid(const std::string& file_name);

// ".<name>.ql-tmp-<pid>-<counter>" for the entry `name`, with the next value
// of the process-wide counter.
std::string next_temp_name(const std::string& name);

// Pause before the k-th rename retry (k from 1): 80 ms more each time, at most 800 ms.
std::chrono::milliseconds retry_pause(std::uint32_t k);

class AtomicWriter {
 public:
  explicit AtomicWriter(WriteSeam seam = WriteSeam::real());
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // Replaces `path` with `bytes`; `retries` extra rename attempts after the
  // first. The folder is synced after the rename, so a reported write
  // survives a power loss; once the rename is done the write has happened,
  // and a failed folder sync is only logged.
  IoResult write_atomic_retrying(const std::string& path, ByteSpan bytes, std::uint32_t retries);
  // Writes `path` only when no file of that name exists (already-exists error
  // otherwise). The whole file appears under the name at once, by a rename
  // that never replaces: a kill midway leaves no empty file under the name.
  IoResult write_new_atomic(const std::string& path, ByteSpan bytes);

  // The same two writes for the entry `name` of an already open folder
  // (O_PATH is enough); `key` names the target for the lock table (its
  // resolved path). The fs service opens the folder without following links
  // and writes through these.
  IoResult write_atomic_at(int folder, const std::string& name, const std::string& key, ByteSpan bytes,
                           std::uint32_t retries);
  IoResult write_new_atomic_at(int folder, const std::string& name, const std::string& key, ByteSpan bytes);

  // ".<name>.ql-tmp-<pid>-<counter>" beside `path`; none without a file name.
  // Every call takes the next counter value.
  std::optional<std::string> temp_path_for(const std::string& path);

  // The lock key of a target: its folder made canonical joined with its name,
  // or the path as given when the folder cannot be made canonical.
  static std::string key_path(const std::string& path);

  // Live entries of the lock table (for tests of the pruning).
  std::size_t lock_table_size();

 private:
  struct PathLock {
    std::mutex mutex;
    bool broken = false;  // a writer ended abnormally while holding it
  };
  std::shared_ptr<PathLock> lock_for(const std::string& key);
  IoResult write_path(const std::string& path, ByteSpan bytes, std::uint32_t retries, bool exclusive);
  IoResult write_with_lock(int folder, const std::string& name, const std::string& key, ByteSpan bytes,
                           std::uint32_t retries, bool exclusive);
  IoResult write_locked(int folder, const std::string& name, ByteSpan bytes, std::uint32_t retries, bool exclusive);

  WriteSeam seam_;
  std::mutex table_mutex_;
  std::unordered_map<std::string, std::weak_ptr<PathLock>> table_;
};

}  // namespace quillora_lib::files
