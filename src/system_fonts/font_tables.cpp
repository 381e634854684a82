/*
 * Uses FreeType to pull the raw tables the face rules need out of a font in memory, and to test
 * whether it covers four Latin capitals. FaceTableReader holds one library handle for its
 * lifetime; each read opens a face, copies out what it needs and releases the face before
 * returning. The listed character maps are gathered first because the coverage test filters
 * FreeType's maps against them.
 */
#include "system_fonts/font_tables.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <memory>

namespace quillora_lib::system_fonts {

namespace {

struct FaceDeleter {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};

std::uint16_t be16(const std::string& raw, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(raw[at]) << 8) |
                                    static_cast<unsigned char>(raw[at + 1]));
}

std::uint32_t be32(const std::string& raw, std::size_t at) {
  return (std::uint32_t{be16(raw, at)} << 16) | be16(raw, at + 2);
}

// Asks for the length with a null buffer first, then loads into a string of that size. A missing
// table gives nothing, while an empty one gives an empty string.
std::optional<std::string> sfnt_table(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return std::nullopt;
  std::string raw(length, '\0');
  if (length > 0 &&
      FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(raw.data()), &length) != 0)
    return std::nullopt;
  return raw;
}

bool listed(const std::vector<CharMap>& maps, const CharMap& map) {
  for (const auto& m : maps)
    if (m.platform == map.platform && m.encoding == map.encoding && m.format == map.format) return true;
  return false;
}

}  // namespace

std::vector<CharMap> cmap_subtables(const std::string& raw) {
  std::vector<CharMap> maps;
  if (raw.size() < 4) return maps;
  const std::size_t count = be16(raw, 2);
  // The count comes from the font, so the second condition stops at the last record that fits. In
  // a 12-byte table claiming 50 records, only the first is read.
  for (std::size_t i = 0; i < count && 4 + 8 * (i + 1) <= raw.size(); ++i) {
    const std::size_t record = 4 + 8 * i;
    CharMap map{be16(raw, record), be16(raw, record + 2), -1};
    const std::uint64_t offset = be32(raw, record + 4);
    // A sub-table that starts outside the table keeps format -1. The offset is 64 bits wide, so
    // adding 2 cannot wrap.
    if (offset + 2 <= raw.size()) map.format = be16(raw, static_cast<std::size_t>(offset));
    maps.push_back(map);
  }
  return maps;
}

FaceTableReader::FaceTableReader() {
  FT_Library library = nullptr;
  // On failure library_ keeps its initial value, and read and the destructor both test it before
  // use.
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

FaceTableReader::~FaceTableReader() {
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::optional<FaceTables> FaceTableReader::read(const Bytes& file, std::uint32_t index) {
  // FreeType takes the bits above the low 16 of a face index as a named instance, so a larger
  // index would ask for something other than a plain face.
  if (!library_ || index > 0xffff) return std::nullopt;
  FT_Face raw_face = nullptr;
  // FreeType reads from the caller's buffer without copying it, so file must outlive the face. It
  // does, since the face is released when this method ends.
  if (FT_New_Memory_Face(static_cast<FT_Library>(library_), file.data(), static_cast<FT_Long>(file.size()),
                         static_cast<FT_Long>(index), &raw_face) != 0)
    return std::nullopt;
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face(raw_face);
  if (!FT_IS_SFNT(raw_face)) return std::nullopt;

  FaceTables tables;
  if (auto cmap = sfnt_table(raw_face, TTAG_cmap)) tables.char_maps = cmap_subtables(*cmap);
  if (auto os2 = sfnt_table(raw_face, TTAG_OS2)) tables.os2 = std::move(*os2);
  tables.has_fvar = sfnt_table(raw_face, TTAG_fvar).has_value();

  // FreeType does the look-ups; only maps the raw table lists count, so a
  // map FreeType makes up from glyph names never does.
  bool mapped[4] = {false, false, false, false};
  static constexpr FT_ULong kCapitals[4] = {'A', 'E', 'M', 'Z'};
  for (FT_Int i = 0; i < raw_face->num_charmaps; ++i) {
    FT_CharMap charmap = raw_face->charmaps[i];
    CharMap map{charmap->platform_id, charmap->encoding_id, static_cast<int>(FT_Get_CMap_Format(charmap))};
    // Platform, encoding and format must all agree with a listed record, so a sub-table whose
    // format could not be read does not count.
    if (!is_unicode_map(map) || !listed(tables.char_maps, map)) continue;
    if (FT_Set_Charmap(raw_face, charmap) != 0) continue;
    // Glyph index 0 means the character is missing. Results add up across maps, so A and E from
    // one map and M and Z from another still count as full coverage.
    for (int c = 0; c < 4; ++c) mapped[c] = mapped[c] || FT_Get_Char_Index(raw_face, kCapitals[c]) != 0;
  }
  tables.covers_latin_capitals = mapped[0] && mapped[1] && mapped[2] && mapped[3];
  return tables;
}

}  // namespace quillora_lib::system_fonts
