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
// Raw bodies of the commands that write whole files: the largest chart file
// the program reads (512 MiB) fits, and so does a long video export.
inline constexpr std::size_t kMaxRawBody = std::size_t(512) << 20;
// Raw bodies of the picture commands: 3000 × 3000 pixels of RGBA and a mask
// plane, the largest picture request there is.
inline constexpr std::size_t kMaxPictureBody = std::size_t(3000) * 3000 * 5;

// The largest raw body `command` takes; 0 for a command that takes none, so
// a body sent to it is refused before it is read.
std::size_t raw_body_limit(std::string_view command);
// The largest body a call of `command` with this content type may send.
std::size_t body_limit(std::string_view command, std::string_view content_type);
bool is_json_body(std::string_view content_type);

// The command named by a request path "/ipc/<percent-encoded name>": nothing
// when the path is not under /ipc/, or the name is empty, does not decode,
// or holds a "/" or a control character.
std::optional<std::string> command_name_of(std::string_view raw_path);

}  // namespace quillora_lib
