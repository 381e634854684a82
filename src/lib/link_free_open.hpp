#pragma once
// Opening a resolved path so that what is opened is what the scope checked:
// every component is opened relative to the one before it and none may be a
// symbolic link, so a link planted or flipped after the check makes the open
// fail (ELOOP) instead of leading somewhere else.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace quillora_lib {

// A file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens the absolute `path` with `flags` (O_NOFOLLOW and O_CLOEXEC added)
// without following any symbolic link on the way. An invalid UniqueFd with
// errno set on failure; a link anywhere gives ELOOP.
UniqueFd open_link_free(const std::string& path, int flags, mode_t mode = 0666);

// The folder that holds the last component of `path`, opened link-free, and
// that component's name, for the *at() calls that act on the entry itself
// (fstatat, unlinkat, renameat, mkdirat). Nothing (errno set) for "/" or when
// the folder cannot be opened.
struct FolderEntry {
  UniqueFd folder;
  std::string name;
};
std::optional<FolderEntry> open_folder_entry(const std::string& path);

}  // namespace quillora_lib
