#pragma once
// Batch exports into a folder the user picked: a bounded number of writes of
// one kind of file, new names only unless the user confirmed replacing a file
// that this grant itself reported as present.
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "files/atomic_write.hpp"
#include "files/file_error.hpp"

namespace quillora_lib::files {

enum class FolderExportKind { Pictures, BuyerCopies, Sizes };

// "pictures", "buyerCopies" or "sizes", matched exactly.
std::optional<FolderExportKind> parse_folder_export_kind(const std::string& word);
std::uint32_t folder_write_limit(FolderExportKind kind);
// The grant's limit: the kind's limit without `max_writes`, 1 for 0, else the smaller.
std::uint32_t effective_write_limit(FolderExportKind kind, std::optional<std::uint32_t> max_writes);
// A valid new name ending in the kind's extension (png or jpg for pictures,
// pdf for buyer copies, the chart extension for sizes).
bool accepted_folder_name(FolderExportKind kind, const std::string& name,
                          const std::string& chart_extension);

struct FolderGrant {
  std::string folder;
  std::set<std::string> confirmable_names;
  std::uint32_t write_limit = 0;
  std::uint32_t writes_left = 0;
  FolderExportKind kind = FolderExportKind::Pictures;
};

struct FolderWriteRefusal {
  enum class Reason { NotGranted, BadName, Limit, Exists };
  Reason reason;
  std::uint32_t limit = 0;  // the write limit, for Limit

  FileError into_error() const;
};

struct GrantedFolderWrite {
  std::string target;
  bool replace_confirmed = false;
  FolderExportKind kind = FolderExportKind::Pictures;
};

class ExportFolderGrant {
 public:
  void grant(std::string folder, FolderExportKind kind, std::uint32_t write_limit);
  // Decides one write and counts it against the grant before anything is written.
  std::variant<GrantedFolderWrite, FolderWriteRefusal> take(const std::string& folder,
                                                            const std::string& name,
                                                            const std::string& chart_extension,
                                                            bool replace_requested);
  // The accepted names already present (links followed); none when no grant
  // applies. For kinds that may replace, the names become confirmable.
  std::optional<std::vector<std::string>> existing(const std::string& folder,
                                                   const std::vector<std::string>& names,
                                                   const std::string& chart_extension);
  void revoke();

 private:
  std::mutex mutex_;
  std::optional<FolderGrant> grant_;
};

inline constexpr const char* kFolderNameTaken =
    "a file of this name is already in the folder and replacing it was not confirmed";

// A confirmed replacement is an atomic write over the file; a new file first
// reserves its name exclusively, so a file that appeared meanwhile is never
// replaced.
std::optional<FileError> write_new_or_confirmed(AtomicWriter& writer, const std::string& path,
                                                ByteSpan bytes, bool replace_confirmed);

}  // namespace quillora_lib::files
