/*
 * Keeps the one path granted for a single-file export and settles which extension an export path
 * may have. grant() and take_if() share the stored path under a mutex. The extension functions
 * keep no state and work on the path text alone.
 */
#include "files/export_grant.hpp"

#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

void ExportGrant::grant(std::string path) {
  std::lock_guard hold(mutex_);
  path_ = std::move(path);
}

bool ExportGrant::take_if(const std::string& path) {
  std::optional<std::string> granted;
  {
    std::lock_guard hold(mutex_);
    // Swapping empties the stored path even when the comparison below fails, so a wrong path also
    // uses up the grant.
    granted.swap(path_);
  }
  return granted && same_path(*granted, path);
}

std::optional<std::vector<std::string>> export_kind_extensions(const std::string& kind) {
  if (kind == "pdf") return std::vector<std::string>{"pdf"};
  if (kind == "png") return std::vector<std::string>{"png"};
  if (kind == "jpg") return std::vector<std::string>{"jpg", "jpeg"};
  if (kind == "mp4") return std::vector<std::string>{"mp4"};
  if (kind == "csv") return std::vector<std::string>{"csv"};
  if (kind == "txt") return std::vector<std::string>{"txt"};
  // A stitch font shared as a file.
  if (kind == "quillora-font") return std::vector<std::string>{"quillora-font"};
  return std::nullopt;
}

std::optional<FinalExportPath> finalize_export_path(const std::string& path,
                                                    const std::vector<std::string>& extensions) {
  auto ext = extension_of(path);
  if (ext && is_valid_utf8(*ext)) {
    for (const auto& accepted : extensions)
      if (ascii_iequals(*ext, accepted)) return FinalExportPath{path, false};
    return std::nullopt;
  }
  if (extensions.empty()) return std::nullopt;
  // Also reached when the extension is not valid UTF-8. With {"jpg", "jpeg"}, "rose" becomes
  // "rose.jpg".
  return FinalExportPath{path + "." + extensions.front(), true};
}

bool has_export_extension(const std::string& path) {
  auto ext = extension_of(path);
  // The longest accepted extension, "quillora-font", has 13 bytes, so the bound of 15 turns away
  // no accepted one.
  if (!ext || !is_valid_utf8(*ext) || ext->size() > 15) return false;
  for (const char* accepted : {"jpg", "jpeg", "pdf", "png", "csv", "mp4", "txt", "quillora-font"})
    if (ascii_iequals(*ext, accepted)) return true;
  return false;
}

}  // namespace quillora_lib::files
