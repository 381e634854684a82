#pragma once
// Paths as text: component-wise equality, file names and extensions. Nothing
// here looks at the file system (lib/path_resolve does).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora_lib {

// Components of a path: "/" first when absolute; empty components and "."
// (other than a leading one) are dropped, so /a/b, /a//b and /a/./b/ agree.
std::vector<std::string> path_components(std::string_view path);
// The non-empty segments between slashes, "." and ".." kept as they are.
std::vector<std::string> path_segments(std::string_view path);
bool same_path(std::string_view a, std::string_view b);

bool is_absolute(std::string_view path);
// True when any component is "..".
bool has_parent_dir(std::string_view path);

// The last component, unless it is the root or "..".
std::optional<std::string> file_name(std::string_view path);
// Everything before the last component ("/" for a file in the root).
std::string parent_of(std::string_view path);
// The text after the last "." of the file name; none when there is no ".",
// or the only one begins the name. A name ending in "." has an empty one.
std::optional<std::string> extension_of(std::string_view path);
std::string join_path(std::string_view folder, std::string_view name);

// An absolute path with "." and ".." parts taken away as text (".." at the
// root stays at the root) and repeated slashes folded; a relative path
// unchanged. No link is looked at.
std::string lexically_plain(std::string_view path);

bool ascii_iequals(std::string_view a, std::string_view b);
std::string ascii_lower(std::string_view text);

}  // namespace quillora_lib
