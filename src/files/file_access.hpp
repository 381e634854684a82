#pragma once
// Chart files the user picked or opened outside the page's fixed scope stay
// reachable after a restart: their paths are kept in file-access.json in the
// native records folder (newest first, at most 400) and allowed again at start-up.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "files/atomic_write.hpp"
#include "files/charts_folder.hpp"
#include "lib/file_scope.hpp"

namespace quillora_lib::files {

inline constexpr std::size_t kMaxRemembered = 400;

// The entries that are absolute, have no "..", and whose extension equals
// `extension` ignoring ASCII case; an empty extension keeps nothing.
std::vector<std::string> sanitize_remembered(const std::vector<std::string>& list,
                                             const std::string& extension);

class RememberedAccess {
 public:
  // `records`: the native records folder.
  RememberedAccess(std::optional<std::string> records, AtomicWriter& writer);

  // The record's list after sanitizing; empty when it is missing or malformed.
  std::vector<std::string> read() const;
  // Puts `paths` first, in the order given, each once; keeps 400.
  void remember(const std::vector<std::string>& paths);
  // Removes every entry equal to one of `paths`; writes only when something went.
  void forget(const std::vector<std::string>& paths);

 private:
  std::optional<std::string> record_path() const;
  void write(const std::vector<std::string>& list);

  std::optional<std::string> records_;
  AtomicWriter& writer_;
  // Held around each read-modify-write, so concurrent changes all take effect.
  std::mutex mutex_;
};

// The start-up restore: the chosen charts folder (not recursively) and every
// remembered chart file go back into the page's scope. Entries are resolved
// paths; one that resolves elsewhere now is skipped. Failures are logged.
void restore_remembered_access(FileScope* scope, const ChartsFolder& charts,
                               const RememberedAccess& remembered);

}  // namespace quillora_lib::files
