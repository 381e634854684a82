/*
 * Cleans header values in both directions and packs an answer into one byte string. Tags from the
 * service and tags from the page pass the same character test, so a tag handed out is accepted
 * when it comes back.
 */
#include "fonts/frame.hpp"

#include "lib/json.hpp"

namespace quillora_lib::fonts {

namespace {

bool visible_ascii_or_tab(std::string_view value) {
  for (unsigned char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return true;
}

}  // namespace

// The whole value is tested before the cut, so one bad byte after the 200th character still
// refuses it.
std::optional<std::string> clean_header_text(std::string_view value) {
  if (!visible_ascii_or_tab(value)) return std::nullopt;
  return std::string(value.substr(0, kMaxHeaderText));
}

bool entity_tag_acceptable(std::string_view value) {
  return value.size() <= kMaxHeaderText && visible_ascii_or_tab(value);
}

std::optional<std::uint64_t> retry_after_seconds(std::string_view raw) {
  auto text = clean_header_text(raw);
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because the result would wrap unseen: after 1844674407370955161 a
    // 5 still fits, while a 6 is refused.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

Bytes frame(long status, const std::optional<std::string>& etag, std::optional<std::uint64_t> retry_after,
            std::string_view body) {
  Json head = Json::object();
  head["status"] = status;
  head["etag"] = etag ? Json(*etag) : Json(nullptr);
  head["retryAfter"] = retry_after ? Json(*retry_after) : Json(nullptr);
  const std::string text = head.dump();
  const auto n = static_cast<std::uint32_t>(text.size());
  Bytes out;
  out.reserve(4 + text.size() + body.size());
  // Shifting writes the lowest byte first whatever the machine's own order: a head of 300 bytes
  // gives 44, 1, 0, 0.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace quillora_lib::fonts
