#pragma once
// Where new charts go: the folder the user chose (recorded in
// charts-folder.json in the local-data folder), else Documents/Quillora.
// Nothing is cached: every question reads the record afresh.
#include <optional>
#include <string>

#include "files/atomic_write.hpp"
#include "files/file_error.hpp"

namespace quillora_lib::files {

inline constexpr const char* kProductName = "Quillora";
inline constexpr const char* kChartExtension = "quillora";
inline constexpr const char* kProbeFileName = ".quillora-write-test";

class ChartsFolder {
 public:
  // `local_data`: the application's local-data folder; `documents`: the
  // user's Documents folder. Either may be missing on a platform.
  ChartsFolder(std::optional<std::string> local_data, std::optional<std::string> documents,
               AtomicWriter& writer);

  std::optional<std::string> record_path() const;
  // The recorded folder when the record is one JSON string holding an
  // absolute path without "..".
  std::optional<std::string> read_chosen() const;
  std::optional<std::string> default_folder() const;
  // The chosen folder, else the default one.
  std::optional<std::string> current() const;
  // Records the choice; on failure the former record stays and the error is
  // returned, so the caller can tell the page that nothing was recorded.
  IoResult write_chosen(const std::string& folder);

 private:
  std::optional<std::string> local_data_;
  std::optional<std::string> documents_;
  AtomicWriter& writer_;
};

// Creates the folder when missing, then writes and removes an empty probe
// file (never through a symbolic link). None when all of it worked.
std::optional<FileErrorKind> probe_folder(const std::string& folder);

}  // namespace quillora_lib::files
