#pragma once
// Opening a resolved path so that what is opened is what the scope checked:
// every component is opened relative to the one before it and none may be a
// symbolic link, so a link planted or flipped after the check makes the open
// fail (ELOOP) instead of leading somewhere else.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "lib/unique_fd.hpp"

namespace quillora_lib {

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
