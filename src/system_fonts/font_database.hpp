#pragma once
// The font database of a scan: the font files under exactly the given
// folders, each read by fontconfig's FreeType query. Neither the system's
// configuration nor its caches take part and nothing is written, so a scan
// sees those folders and nothing else.
#include <cstdint>
#include <string>
#include <vector>

namespace quillora_lib::system_fonts {

struct DatabaseFace {
  std::string path;
  std::uint32_t index = 0;
  std::vector<std::string> families;  // the English name first when there is one
  std::string style;                  // "normal", "italic" or "oblique"
  bool monospaced = false;
};

// Every face of the font files under `dirs` (sub-folders included), in the
// database's order. Named instances of variable fonts are not faces of
// their file and are left out. Folders that do not exist give nothing.
std::vector<DatabaseFace> load_font_database(const std::vector<std::string>& dirs);

}  // namespace quillora_lib::system_fonts
