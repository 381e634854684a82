#pragma once
// The one percent decoder: header values the page percent-encodes (paths,
// names, options), command names in the channel's URL, and file URLs.
#include <optional>
#include <string>
#include <string_view>

namespace quillora_lib {

// "%XX" escapes decoded ("+" stays "+"). Strict: a "%" without two hex digits
// fails, and so does a result that is not valid UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

// The URL rules' form: a "%" without two hex digits stays as it is and the
// result is bytes (a file name need not be UTF-8).
std::string percent_decode_lenient(std::string_view text);

// Visible ASCII (0x20 to 0x7E) and tab only.
bool is_header_text(std::string_view value);
// A request header value, percent-decoded strictly; none when missing or malformed.
std::optional<std::string> decode_path_header(const std::optional<std::string>& value);

}  // namespace quillora_lib
