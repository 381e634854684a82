#pragma once
// What the command channel accepts before a call reaches the capability and
// the dispatcher: the command's name in the request path, and how large a
// body may grow. The shell's scheme handler asks; this stays plain C++.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillora_lib {

// JSON arguments are small: paths, names, options, short texts.
inline constexpr std::size_t kMaxJsonBody = std::size_t(16) << 20;
// Raw bodies carry whole files and pictures: the largest chart file the
// program reads (512 MiB) and a 100-megapixel RGBA picture both fit.
inline constexpr std::size_t kMaxRawBody = std::size_t(512) << 20;

// The largest body a call with this content type may send.
std::size_t body_limit(std::string_view content_type);
bool is_json_body(std::string_view content_type);

// The command named by a request path "/ipc/<percent-encoded name>": nothing
// when the path is not under /ipc/, or the name is empty, does not decode,
// or holds a "/" or a control character.
std::optional<std::string> command_name_of(std::string_view raw_path);

}  // namespace quillora_lib
