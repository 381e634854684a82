#pragma once
// What the installed fonts list says of a face besides its style, weight and
// stretch: its kind (for grouping in the font picker), the embedding its
// OS/2 table allows, whether it is variable, and its key. Pure functions of
// the face's raw tables and names, so each rule is tested on bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora_lib::system_fonts {

// The parsed OS/2 table: present only when its version is known (0 to 5)
// and the table is as long as that version needs.
struct Os2 {
  std::uint16_t version = 0;
  std::uint16_t weight_class = 0;
  std::uint16_t width_class = 0;
  std::uint16_t fs_type = 0;
};
std::optional<Os2> parse_os2(std::string_view raw);

// Weight on 1–1000 and stretch on 1–9 (5 normal); 400 and 5 without OS/2.
std::uint16_t face_weight(const std::optional<Os2>& os2);
std::uint16_t face_stretch(const std::optional<Os2>& os2);

// "mono", "sans", "serif", "script" (never "display"): by words in the
// lower-cased name, "sans" when none matches.
std::string kind_from_name(std::string_view name);

// The kind by the monospaced flag, PANOSE, the family class, then the name.
std::string face_kind(bool monospaced, std::string_view os2_raw, std::string_view family);

// "unknown", "installable", "restricted", "previewAndPrint" or "editable".
std::string embedding_of(const std::optional<Os2>& os2);

// One sub-table of the character map.
struct CharMap {
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  int format = -1;
};
// Whether characters may be looked up through this sub-table: platform
// Unicode, Windows Unicode BMP, or Windows full Unicode in format 12 or 13.
bool is_unicode_map(const CharMap& map);

// Symbol faces are left out of the list: only Windows symbol maps, a
// pictorial PANOSE family or the symbolic family class.
bool is_symbol_face(const std::vector<CharMap>& maps, std::string_view os2_raw);

// 24 lowercase hex digits: the start of SHA-256 over the path, a zero byte,
// the face index, the file size and its modification time (little-endian).
std::string face_key(std::string_view path, std::uint32_t index, std::uint64_t size, std::uint64_t mtime);

// Full Unicode lower-casing (invalid UTF-8 first made valid).
std::string lower_case(std::string_view text);

}  // namespace quillora_lib::system_fonts
