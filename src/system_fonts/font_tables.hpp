#pragma once
// The tables of one face that the scan needs, read with FreeType: the
// character map's sub-tables, whether "A", "E", "M" and "Z" map to glyphs
// through a Unicode map, the raw OS/2 table and whether there is an "fvar".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/command.hpp"
#include "system_fonts/face_facts.hpp"

namespace quillora_lib::system_fonts {

struct FaceTables {
  std::vector<CharMap> char_maps;
  bool covers_latin_capitals = false;  // A, E, M and Z
  std::string os2;                      // raw bytes; empty when there is none
  bool has_fvar = false;
};

// Reads face `index` of a font file's bytes; one reader per thread.
class FaceTableReader {
 public:
  FaceTableReader();
  ~FaceTableReader();
  FaceTableReader(const FaceTableReader&) = delete;
  FaceTableReader& operator=(const FaceTableReader&) = delete;

  // Nothing when the bytes do not hold a TrueType/OpenType face there.
  std::optional<FaceTables> read(const Bytes& file, std::uint32_t index);

 private:
  void* library_ = nullptr;  // FT_Library
};

// The sub-tables listed by a raw "cmap" table (format -1 when unreadable).
std::vector<CharMap> cmap_subtables(const std::string& raw);

}  // namespace quillora_lib::system_fonts
