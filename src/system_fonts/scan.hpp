#pragma once
// The scan of the installed fonts: every face of the font files under the
// platform's font folders that can letter a chart, grouped into families,
// and a map from each face's key to where its bytes are.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/json.hpp"
#include "system_fonts/font_file.hpp"

namespace quillora_lib::system_fonts {

inline constexpr std::uint64_t kMaxScannedFile = 96ull * 1024 * 1024;
inline constexpr std::size_t kMaxFamilyName = 200;
inline constexpr std::size_t kMaxFamilies = 5000;

struct SystemFontFace {
  std::string key;
  std::string style;  // "normal", "italic" or "oblique"
  std::uint16_t weight = 400;
  std::uint16_t stretch = 5;
};

struct FaceFacts {
  std::string kind;       // "mono", "sans", "serif", "script" or "display"
  std::string embedding;  // "unknown", "installable", "restricted", "previewAndPrint", "editable"
  bool variable = false;
};

struct SystemFontFamily {
  std::string family;
  std::vector<SystemFontFace> faces;
  std::string kind;
  std::string embedding;
  bool variable = false;
};

// Where a face's bytes are, and the file as the key was made from it.
struct FaceLocation {
  std::string path;
  std::uint32_t index = 0;
  FileStamp stamp;
};

struct Scan {
  std::vector<SystemFontFamily> families;  // family order, at most 5000
  // Every accepted face, those folded away or past the cap included.
  std::unordered_map<std::string, FaceLocation> faces;
};

using ScannedFace = std::pair<SystemFontFace, FaceFacts>;

// One scan of the fonts under `dirs`, in that order. Never fails as a whole.
std::shared_ptr<const Scan> scan_db(const std::vector<std::string>& dirs);

// A family from its faces in scan order: sorted by style text, weight and
// stretch, repeats dropped, facts from the face nearest normal 400/5.
SystemFontFamily assemble_family(std::string name, std::vector<ScannedFace> faces);

// Sorts by lower-cased name (equal ones keep their order) and keeps the first 5000.
void order_families(std::vector<SystemFontFamily>& families);

// The list's wire form: [{family, kind, embedding, variable, faces: [{key, style, weight, stretch}]}].
Json families_json(const std::vector<SystemFontFamily>& families);

// The current scan, behind one lock held while a scan runs. A reader keeps
// its own reference, so a refresh never disturbs a read in progress.
class FontScans {
 public:
  using Folders = std::function<std::vector<std::string>()>;
  explicit FontScans(Folders folders) : folders_(std::move(folders)) {}

  // Scans when there is no scan yet or when asked to refresh.
  std::shared_ptr<const Scan> current_scan(bool refresh);

 private:
  Folders folders_;
  std::mutex mutex_;
  std::shared_ptr<const Scan> current_;
};

}  // namespace quillora_lib::system_fonts
