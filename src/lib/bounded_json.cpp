/*
 * Parses JSON only after a flat scan has shown that its nesting stays within a limit, so text that
 * is too deep is refused before any value is built.
 */
#include "lib/bounded_json.hpp"

namespace quillora_lib {

bool json_nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    // Brackets inside strings do not count, and an escaped quote does not end the string.
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        // With a limit of 2, "[[" passes and a third "[" is refused.
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // Without the test, stray closing brackets would wrap the unsigned depth.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return false;
}

std::optional<Json> parse_bounded_json(std::string_view text, std::string* why) {
  if (json_nests_deeper_than(text, kMaxJsonDepth)) {
    if (why) *why = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    if (why) *why = "not valid JSON";
    return std::nullopt;
  }
  return value;
}

}  // namespace quillora_lib
