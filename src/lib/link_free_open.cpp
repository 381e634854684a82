/*
 * Walks an absolute path from "/" one component at a time, holding a descriptor for the folder
 * reached and opening the next name relative to it. Both public functions use open_folder for all
 * but the last component; one then opens that component, the other hands back its name.
 */
#include "lib/link_free_open.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quillora_lib {

namespace {

// Empty pieces are dropped, so "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// Opens the folder made of the first `count` components, refusing links.
UniqueFd open_folder(const std::vector<std::string>& parts, std::size_t count) {
  UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t i = 0; at && i < count; ++i) {
    const std::string& part = parts[i];
    if (part == "." || part == "..") {
      errno = EINVAL;  // resolved paths never hold them
      return UniqueFd();
    }
    int next = ::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int error = errno;
      struct stat st {};
      // For a link, O_DIRECTORY with O_NOFOLLOW reports ENOTDIR, the same as for a plain file.
      // Looking at the entry itself tells the two apart, so that callers see ELOOP for links. The
      // first error is saved beforehand because fstatat may overwrite errno.
      if (error == ENOTDIR && ::fstatat(at.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        error = ELOOP;
      errno = error;
      return UniqueFd();
    }
    at = UniqueFd(next);
  }
  return at;
}

}  // namespace

UniqueFd open_link_free(const std::string& path, int flags, mode_t mode) {
  if (path.empty() || path[0] != '/') {
    errno = EINVAL;
    return UniqueFd();
  }
  auto parts = components(path);
  if (parts.empty()) return UniqueFd(::open("/", flags | O_CLOEXEC, mode));
  UniqueFd folder = open_folder(parts, parts.size() - 1);
  if (!folder) return UniqueFd();
  if (parts.back() == "." || parts.back() == "..") {
    errno = EINVAL;
    return UniqueFd();
  }
  return UniqueFd(::openat(folder.get(), parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

std::optional<FolderEntry> open_folder_entry(const std::string& path) {
  auto parts = components(path);
  if (path.empty() || path[0] != '/' || parts.empty() || parts.back() == "." || parts.back() == "..") {
    errno = EINVAL;
    return std::nullopt;
  }
  UniqueFd folder = open_folder(parts, parts.size() - 1);
  if (!folder) return std::nullopt;
  return FolderEntry{std::move(folder), parts.back()};
}

}  // namespace quillora_lib
