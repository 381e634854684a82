#include "lib/channel_limits.hpp"

#include "lib/percent_text.hpp"

namespace quillora_lib {

bool is_json_body(std::string_view content_type) { return content_type.rfind("application/json", 0) == 0; }

std::size_t body_limit(std::string_view content_type) {
  return is_json_body(content_type) ? kMaxJsonBody : kMaxRawBody;
}

std::optional<std::string> command_name_of(std::string_view raw_path) {
  constexpr std::string_view prefix = "/ipc/";
  if (raw_path.substr(0, prefix.size()) != prefix) return std::nullopt;
  auto name = percent_decode(raw_path.substr(prefix.size()));
  if (!name || name->empty()) return std::nullopt;
  for (char c : *name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  return name;
}

}  // namespace quillora_lib
