/*
 * Turns raw font tables, names and file facts into the values a font list needs. parse_os2 checks
 * the table's length once, and the weight, stretch and embedding rules then work on its result.
 * The kind and symbol rules read the raw table again with length checks of their own, so a table
 * parse_os2 turns down can still decide them. Nothing here keeps state between calls apart from
 * constant word lists.
 */
#include "system_fonts/face_facts.hpp"

#include "lib/utf8_text.hpp"

#include <glib.h>
#include <sodium.h>

#include <array>

namespace quillora_lib::system_fonts {

namespace {

// Does not check bounds: the caller must know that at + 1 lies inside raw.
std::uint16_t be16(std::string_view raw, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(raw[at]) << 8) |
                                    static_cast<unsigned char>(raw[at + 1]));
}

struct KindWords {
  const char* kind;
  std::vector<std::string_view> words;
};

// The order decides, because the first list with a match wins. "Noto Sans Mono" is mono since that
// list comes before sans, and "MS Sans Serif" is sans since that list comes before serif.
const std::array<KindWords, 4>& kind_words() {
  static const std::array<KindWords, 4> lists = {{
      {"mono", {"mono", "courier", "consol", "code"}},
      {"sans", {"sans", "grotesk", "gothic"}},
      {"serif", {"serif", "times", "garamond", "georgia", "baskerville", "caslon", "bodoni", "didot", "palatino",
                 "cambria", "antiqua", "roman", "book"}},
      {"script", {"script", "hand", "brush", "chancery", "calligraph"}},
  }};
  return lists;
}

// Writes over existing bytes, lowest byte first; at + bytes must not pass 21.
void append_le(std::array<unsigned char, 21>& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

std::optional<Os2> parse_os2(std::string_view raw) {
  if (raw.size() < 2) return std::nullopt;
  const std::uint16_t version = be16(raw, 0);
  // Indexed by version. Even the shortest length, 78, covers the fields read below, which end at
  // byte 9.
  static constexpr std::array<std::size_t, 6> kLength = {78, 86, 96, 96, 96, 100};
  if (version >= kLength.size() || raw.size() < kLength[version]) return std::nullopt;
  return Os2{version, be16(raw, 4), be16(raw, 6), be16(raw, 8)};
}

std::uint16_t face_weight(const std::optional<Os2>& os2) {
  // A class of 0 counts as not set and gives 400, while 1200 is cut down to 1000.
  if (!os2 || os2->weight_class == 0) return 400;
  return os2->weight_class > 1000 ? 1000 : os2->weight_class;
}

std::uint16_t face_stretch(const std::optional<Os2>& os2) {
  // Values outside 1 to 9 fall back to normal rather than to the nearest end, so 12 gives 5, not
  // 9.
  if (!os2 || os2->width_class < 1 || os2->width_class > 9) return 5;
  return os2->width_class;
}

std::string kind_from_name(std::string_view name) {
  const std::string lower = lower_case(name);
  for (const auto& list : kind_words())
    for (auto word : list.words)
      if (lower.find(word) != std::string::npos) return list.kind;
  return "sans";
}

std::string face_kind(bool monospaced, std::string_view os2_raw, std::string_view family) {
  if (monospaced) return "mono";
  // The family class byte sits at 30 and the ten PANOSE bytes at 32 to 41, hence the two lengths.
  // A shorter table reads as 0 for the missing part.
  const bool has_class = os2_raw.size() >= 32;
  const bool has_panose = os2_raw.size() >= 42;
  const int family_class = has_class ? static_cast<unsigned char>(os2_raw[30]) : 0;
  const int panose_family = has_panose ? static_cast<unsigned char>(os2_raw[32]) : 0;
  const int serif_style = has_panose ? static_cast<unsigned char>(os2_raw[33]) : 0;
  // The name is only asked when neither source says anything: PANOSE is missing or its family is 0
  // or 1, and the class is 0.
  if ((!has_panose || panose_family < 2) && family_class == 0) return kind_from_name(family);
  if (has_panose) {
    if (panose_family == 2 && serif_style >= 2 && serif_style <= 10) return "serif";
    if (panose_family == 2 && serif_style >= 11 && serif_style <= 15) return "sans";
    if (panose_family == 3) return "script";
    if (panose_family == 4) return "display";
  }
  // Reached when PANOSE left the question open. Family 2 with serif style 0 and class 8 ends as
  // sans; with class 0 it also ends as sans, through the last line, without a look at the name.
  if ((family_class >= 1 && family_class <= 5) || family_class == 7) return "serif";
  if (family_class == 8) return "sans";
  if (family_class == 9) return "display";
  if (family_class == 10) return "script";
  return "sans";
}

std::string embedding_of(const std::optional<Os2>& os2) {
  if (!os2) return "unknown";
  // Only the low four bits hold the usage, so 0x0104 gives 4. Higher bits do not affect the
  // answer.
  const unsigned usage = os2->fs_type & 0x000f;
  if (os2->version >= 3) {
    switch (usage) {
      case 0: return "installable";
      case 2: return "restricted";
      case 4: return "previewAndPrint";
      case 8: return "editable";
      default: return "unknown";
    }
  }
  // Before version 3 the bits may be combined; the least restrictive wins.
  if (usage == 0) return "installable";
  // Testing from 8 downwards makes the combined value 0x000c editable here, whereas from version 3
  // on it is unknown.
  if (usage & 8) return "editable";
  if (usage & 4) return "previewAndPrint";
  return "restricted";
}

bool is_unicode_map(const CharMap& map) {
  if (map.platform == 0) return true;
  if (map.platform != 3) return false;
  return map.encoding == 1 || (map.encoding == 10 && (map.format == 12 || map.format == 13));
}

bool is_symbol_face(const std::vector<CharMap>& maps, std::string_view os2_raw) {
  // Starts false for a face without maps, which would otherwise pass as having only symbol maps.
  bool only_symbol_maps = !maps.empty();
  for (const auto& m : maps) only_symbol_maps = only_symbol_maps && m.platform == 3 && m.encoding == 0;
  if (only_symbol_maps) return true;
  if (os2_raw.size() >= 42 && static_cast<unsigned char>(os2_raw[32]) == 5) return true;  // pictorial
  return os2_raw.size() >= 32 && static_cast<unsigned char>(os2_raw[30]) == 12;            // symbolic
}

std::string face_key(std::string_view path, std::uint32_t index, std::uint64_t size, std::uint64_t mtime) {
  const std::string text = to_text_lossy(path);
  // The sizes add up to 1 + 4 + 8 + 8 = 21. The zero byte at position 0 is never written; it ends
  // the path, so path characters cannot run into the index.
  std::array<unsigned char, 21> tail{};  // zero byte, index, size, mtime
  append_le(tail, 1, index, 4);
  append_le(tail, 5, size, 8);
  append_le(tail, 13, mtime, 8);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  crypto_hash_sha256_update(&state, tail.data(), tail.size());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  // Twelve of the 32 digest bytes give 24 digits, the length is_face_key demands. Changing one
  // means changing the other.
  for (int i = 0; i < 12; ++i) {
    key.push_back(kHex[digest[i] >> 4]);
    key.push_back(kHex[digest[i] & 0xf]);
  }
  return key;
}

std::string lower_case(std::string_view text) {
  // g_utf8_strdown expects valid UTF-8, so the text is repaired first. Its result is a new GLib
  // string that has to go back through g_free.
  const std::string valid = to_text_lossy(text);
  gchar* lower = g_utf8_strdown(valid.c_str(), static_cast<gssize>(valid.size()));
  std::string out(lower);
  g_free(lower);
  return out;
}

}  // namespace quillora_lib::system_fonts
