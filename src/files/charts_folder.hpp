#pragma once
// Where new charts go: the folder the user chose (recorded in
// charts-folder.json in the native records folder), else Documents/Quillora.
// Nothing is cached: every question reads the record afresh.
#include <optional>
#include <string>
#include <vector>

#include "files/atomic_write.hpp"
#include "files/file_error.hpp"

namespace quillora_lib::files {

inline constexpr const char* kProductName = "Quillora";
inline constexpr const char* kChartExtension = "quillora";
inline constexpr const char* kProbeFileName = ".quillora-write-test";
// The native side's records, in the records folder.
inline constexpr const char* kChartsFolderRecord = "charts-folder.json";
inline constexpr const char* kFileAccessRecord = "file-access.json";

// Folders a charts folder must keep clear of: the home folder itself, and the
// program's own folders (configuration, local data, native records).
struct OwnFolders {
  std::optional<std::string> home;
  std::vector<std::string> program;
};

// Why `folder` cannot be the charts folder, or nothing when it can. Refused:
// the home folder, a hidden folder (or one inside a hidden folder), and a
// folder equal to, inside or above one of the program's own folders: a
// charts folder is granted to the page, and such a grant would hand over
// far more than charts. Links are followed first where the folder exists.
std::optional<std::string> charts_folder_refusal(const std::string& folder, const OwnFolders& own);

class ChartsFolder {
 public:
  // `records`: the native records folder; `documents`: the user's Documents
  // folder. Either may be missing on a platform. A recorded choice that
  // `own` refuses counts as no choice.
  ChartsFolder(std::optional<std::string> records, std::optional<std::string> documents, AtomicWriter& writer,
               OwnFolders own = {});

  std::optional<std::string> record_path() const;
  // The recorded folder when the record is one JSON string holding an
  // absolute path without ".." that the charts-folder rule accepts.
  std::optional<std::string> read_chosen() const;
  std::optional<std::string> default_folder() const;
  // The chosen folder, else the default one.
  std::optional<std::string> current() const;
  const OwnFolders& own() const { return own_; }
  // Records the choice; on failure the former record stays and the error is
  // returned, so the caller can tell the page that nothing was recorded.
  IoResult write_chosen(const std::string& folder);

 private:
  std::optional<std::string> records_;
  std::optional<std::string> documents_;
  AtomicWriter& writer_;
  OwnFolders own_;
};

// Creates the folder when missing, then writes, flushes and removes a small
// probe file (never through a symbolic link). None when all of it worked.
std::optional<FileErrorKind> probe_folder(const std::string& folder);

}  // namespace quillora_lib::files
