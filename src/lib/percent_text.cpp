/*
 * Decodes "%XX" escapes in one shared loop, decode_into, whose strict flag decides whether a
 * malformed escape fails or is copied as it stands. percent_decode also checks the result as
 * UTF-8, and decode_path_header refuses a value that is not header text before it decodes
 * strictly.
 */
#include "lib/percent_text.hpp"

#include "lib/utf8_text.hpp"

namespace quillora_lib {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes into `out`; false at the first malformed escape when `strict`.
bool decode_into(std::string_view text, bool strict, std::string& out) {
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is malformed. "%41" gives 4 * 16 +
    // 1 = 65, an "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    if (text[i] == '%' && strict) return false;
    out += text[i];
  }
  return true;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  // The UTF-8 check needs the decoded bytes: "%FF" is plain ASCII before decoding and ill-formed
  // after it.
  if (!decode_into(text, true, out) || !is_valid_utf8(out)) return std::nullopt;
  return out;
}

std::string percent_decode_lenient(std::string_view text) {
  std::string out;
  decode_into(text, false, out);
  return out;
}

bool is_header_text(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return false;
  }
  return true;
}

std::optional<std::string> decode_path_header(const std::optional<std::string>& value) {
  if (!value || !is_header_text(*value)) return std::nullopt;
  return percent_decode(*value);
}

}  // namespace quillora_lib
