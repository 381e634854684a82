#pragma once
// Paths as the file commands read them: component-wise equality, file names
// and extensions, and the text forms paths travel in (percent-encoded
// headers, UTF-8 answers).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora_lib::files {

// Components of a path: "/" first when absolute; empty components and "."
// (other than a leading one) are dropped, so /a/b, /a//b and /a/./b/ agree.
std::vector<std::string> path_components(std::string_view path);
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

bool ascii_iequals(std::string_view a, std::string_view b);
std::string ascii_lower(std::string_view text);

bool is_valid_utf8(std::string_view bytes);
// Bytes that are not UTF-8 become U+FFFD.
std::string to_text_lossy(std::string_view bytes);

// "%XX" escapes decoded ("+" stays); none on a bad escape or when the result
// is not UTF-8.
std::optional<std::string> percent_decode(std::string_view text);
// Visible ASCII (0x20 to 0x7E) and tab only.
bool is_header_text(std::string_view value);
// A request header value, percent-decoded; none when missing or malformed.
std::optional<std::string> decode_path_header(const std::optional<std::string>& value);

}  // namespace quillora_lib::files
