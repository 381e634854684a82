#pragma once
// Which chart paths the page may touch, their canonical keys, the rules for a
// new file name, and a rename that never replaces another file.
#include <string>

#include "files/charts_folder.hpp"
#include "files/file_error.hpp"
#include "lib/scope_check.hpp"

namespace quillora_lib::files {

// The extension is "quillora" in any ASCII case.
bool has_chart_extension(const std::string& path);

// Absolute, no "..", and then either what the scope says, or (when the scope
// has no word on it or there is no scope) a chart file directly inside the
// current charts folder.
bool chart_path_allowed(const std::string& path, const ScopeCheck* scope, const ChartsFolder& charts);

// The canonical form of a chart path; for a chart that does not exist yet,
// its canonical folder joined with its name; otherwise the path unchanged.
std::string canonical_chart_key(const std::string& path);

// A name a chart (or an exported file) may be given: no outer white space,
// 1 to 240 bytes, no control or reserved characters, no leading or trailing
// dot, the given extension (ASCII case ignored) and a stem that is not a
// reserved device name.
bool valid_new_name(const std::string& name, const std::string& extension);

// Renames `from` to `to` unless `to` is another existing file (then an
// already-exists error and nothing changes). `to` naming `from` itself under
// another spelling is a plain rename.
IoResult rename_without_replacing(const std::string& from, const std::string& to);

}  // namespace quillora_lib::files
