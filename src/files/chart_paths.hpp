#pragma once
// Which chart paths the page may touch, their canonical keys, the rules for a
// new file name, and a rename that never replaces another file.
#include <optional>
#include <string>

#include "files/charts_folder.hpp"
#include "files/file_error.hpp"
#include "lib/scope_check.hpp"

namespace quillora_lib::files {

// The extension is "quillora" in any ASCII case.
bool has_chart_extension(const std::string& path);

// The place a chart path really names, when the chart commands may touch it;
// nothing otherwise. The path must be absolute, without "..", with the chart
// extension; it is resolved (links followed) and only the resolved place is
// judged: it must have the chart extension too, and then the scope decides,
// or (when the scope has no word on it) it must lie directly inside the
// current charts folder (itself resolved). So a link named like a chart
// never lends its name to a target outside the scopes.
std::optional<std::string> allowed_chart_target(const std::string& path, const ScopeCheck* scope,
                                                const ChartsFolder& charts);
bool chart_path_allowed(const std::string& path, const ScopeCheck* scope, const ChartsFolder& charts);

// The canonical form of a chart path; for a chart that does not exist yet,
// its canonical folder joined with its name; otherwise the path unchanged.
std::string canonical_chart_key(const std::string& path);

// canonical_chart_path: "." and ".." parts taken away as text first, so every
// spelling of one file has one key; then the canonical key when the chart
// rule admits the path, else the plain spelling (so where a refused link
// points is never told).
std::string canonical_chart_answer(const std::string& path, const ScopeCheck* scope, const ChartsFolder& charts);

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
