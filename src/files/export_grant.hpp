#pragma once
// Single-file exports: the path picked in the save dialog is granted for
// exactly one write attempt.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillora_lib::files {

class ExportGrant {
 public:
  // Stores the path, dropping any earlier grant.
  void grant(std::string path);
  // Spends the grant whatever follows; true when there was one for `path`
  // (paths compared component by component).
  bool take_if(const std::string& path);

 private:
  std::mutex mutex_;  // guards only the stored path; no I/O happens under it
  std::optional<std::string> path_;
};

// The accepted extensions of an export kind, the first one appended to a
// name without extension; none for an unknown kind (matched exactly).
std::optional<std::vector<std::string>> export_kind_extensions(const std::string& kind);

struct FinalExportPath {
  std::string path;
  bool extension_appended = false;
};
// Keeps a path whose extension is one of `extensions` (ASCII case ignored),
// appends the first one to a path without extension; none for any other
// extension (an empty one included).
std::optional<FinalExportPath> finalize_export_path(const std::string& path,
                                                    const std::vector<std::string>& extensions);

// The extension is one of jpg, jpeg, pdf, png, csv, mp4, txt, quillora-font
// (ASCII case ignored).
bool has_export_extension(const std::string& path);

}  // namespace quillora_lib::files
