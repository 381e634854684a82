/*
 * Decides which files a batch export may put into one picked folder, and writes them. grant()
 * stores the folder, kind and budget; existing() looks names up there and, except for Sizes,
 * records those present as replaceable; take() then approves or refuses one write against that
 * state. A replacement is approved only for a name existing() reported earlier under the same
 * grant. The mutex covers the decision but not the write, so write_new_or_confirmed() checks
 * again, at creation, that a new name is still free.
 */
#include "files/export_folder_grant.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/chart_paths.hpp"
#include "lib/path_text.hpp"

namespace quillora_lib::files {

std::optional<FolderExportKind> parse_folder_export_kind(const std::string& word) {
  if (word == "pictures") return FolderExportKind::Pictures;
  if (word == "buyerCopies") return FolderExportKind::BuyerCopies;
  if (word == "sizes") return FolderExportKind::Sizes;
  return std::nullopt;
}

std::uint32_t folder_write_limit(FolderExportKind kind) {
  switch (kind) {
    case FolderExportKind::Pictures: return 48;
    case FolderExportKind::BuyerCopies: return 5000;
    case FolderExportKind::Sizes: return 24;
  }
  // Reached only by a value outside the enum; a grant with limit 0 has no write to give.
  return 0;
}

std::uint32_t effective_write_limit(FolderExportKind kind, std::optional<std::uint32_t> max_writes) {
  std::uint32_t limit = folder_write_limit(kind);
  if (!max_writes) return limit;
  // A request for zero still leaves one write, so the grant does not start out spent.
  if (*max_writes == 0) return 1;
  // For Pictures, 100 is cut to 48 while 10 stays 10: a caller can lower the kind's limit but not
  // raise it.
  return std::min(*max_writes, limit);
}

bool accepted_folder_name(FolderExportKind kind, const std::string& name,
                          const std::string& chart_extension) {
  switch (kind) {
    case FolderExportKind::Pictures: return valid_new_name(name, "png") || valid_new_name(name, "jpg");
    case FolderExportKind::BuyerCopies: return valid_new_name(name, "pdf");
    case FolderExportKind::Sizes: return valid_new_name(name, chart_extension);
  }
  return false;
}

FileError FolderWriteRefusal::into_error() const {
  switch (reason) {
    // Both reasons give the same error, so the reply does not tell a missing grant from a bad
    // name.
    case Reason::NotGranted:
    case Reason::BadName:
      return FileError::policy(FileErrorKindOrPolicy::Forbidden,
                               "not a file of the granted kind in the picked folder");
    case Reason::Limit:
      return FileError::policy(FileErrorKindOrPolicy::LimitReached,
                               "this batch is over the limit of " + std::to_string(limit) +
                                   " files for one save; nothing more was written");
    case Reason::Exists:
      break;
  }
  return FileError::policy(FileErrorKindOrPolicy::Exists, kFolderNameTaken);
}

void ExportFolderGrant::grant(std::string folder, FolderExportKind kind, std::uint32_t write_limit) {
  std::lock_guard hold(mutex_);
  // A new grant starts with no confirmable names, so confirmations gathered under the former one
  // do not carry over.
  grant_ = FolderGrant{std::move(folder), {}, write_limit, write_limit, kind};
}

void ExportFolderGrant::revoke() {
  std::lock_guard hold(mutex_);
  grant_.reset();
}

std::variant<GrantedFolderWrite, FolderWriteRefusal> ExportFolderGrant::take(
    const std::string& folder, const std::string& name, const std::string& chart_extension,
    bool replace_requested) {
  using Reason = FolderWriteRefusal::Reason;
  std::lock_guard hold(mutex_);
  // The refusals below all return before the budget is touched, so a refused name costs nothing.
  if (!grant_ || !same_path(grant_->folder, folder)) return FolderWriteRefusal{Reason::NotGranted};
  if (!accepted_folder_name(grant_->kind, name, chart_extension)) return FolderWriteRefusal{Reason::BadName};
  if (grant_->writes_left == 0) return FolderWriteRefusal{Reason::Limit, grant_->write_limit};
  std::string target = join_path(grant_->folder, name);
  struct stat st{};
  // lstat does not follow links, so even a link that points nowhere counts as a taken name.
  bool present = ::lstat(target.c_str(), &st) == 0;
  bool replace = false;
  if (present) {
    // The request alone is not enough: the kind must allow replacing, and existing() must have
    // recorded exactly this spelling of the name.
    replace = replace_requested && grant_->kind != FolderExportKind::Sizes &&
              grant_->confirmable_names.count(name) != 0;
    if (!replace) return FolderWriteRefusal{Reason::Exists};
  }
  // Counted on approval, so a write that fails later still uses up one. With a limit of 48, the
  // 49th accepted name is refused.
  --grant_->writes_left;
  return GrantedFolderWrite{std::move(target), replace, grant_->kind};
}

std::optional<std::vector<std::string>> ExportFolderGrant::existing(
    const std::string& folder, const std::vector<std::string>& names, const std::string& chart_extension) {
  std::lock_guard hold(mutex_);
  // No value means no usable grant; an empty list means none of the names was found.
  if (!grant_ || !same_path(grant_->folder, folder) || grant_->writes_left == 0) return std::nullopt;
  std::vector<std::string> present;
  for (const auto& name : names) {
    if (!accepted_folder_name(grant_->kind, name, chart_extension)) continue;
    struct stat st{};
    if (::stat(join_path(grant_->folder, name).c_str(), &st) == 0) present.push_back(name);
  }
  // Names add up over several calls and stay confirmable until the grant is replaced or revoked.
  if (grant_->kind != FolderExportKind::Sizes)
    grant_->confirmable_names.insert(present.begin(), present.end());
  return present;
}

std::optional<FileError> write_new_or_confirmed(AtomicWriter& writer, const std::string& path,
                                                ByteSpan bytes, bool replace_confirmed) {
  if (replace_confirmed) {
    if (auto e = writer.write_atomic_retrying(path, bytes, 3)) return FileError::io(*e);
    return std::nullopt;
  }
  // O_EXCL makes the check and the creation one step. The empty file holds the name until the
  // atomic write puts the content there.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return FileError::policy(FileErrorKindOrPolicy::Exists, kFolderNameTaken);
    return FileError::io(IoError::from_errno(errno));
  }
  ::close(fd);
  // On failure the empty placeholder is removed, so it neither passes for an export nor blocks a
  // later try.
  if (auto e = writer.write_atomic_retrying(path, bytes, 3)) {
    ::unlink(path.c_str());
    return FileError::io(*e);
  }
  return std::nullopt;
}

}  // namespace quillora_lib::files
