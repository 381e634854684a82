#include "system_fonts/font_database.hpp"

#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace quillora_lib::system_fonts {

namespace {

namespace fs = std::filesystem;

// Deeper than any real font tree; the bound only stops a hostile one.
constexpr int kMaxFolderDepth = 32;

// fontconfig numbers the named instances of a variable font from 65,536 up.
constexpr int kNamedInstanceBase = 0x10000;

std::string text_of(FcPattern* p, const char* object, int n) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, n, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

bool is_english(const std::string& lang) { return lang == "en" || lang.rfind("en-", 0) == 0; }

std::vector<std::string> family_names(FcPattern* p) {
  std::vector<std::string> names;
  int english = -1;
  for (int n = 0;; ++n) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, n, &value) != FcResultMatch || !value) break;
    names.emplace_back(reinterpret_cast<const char*>(value));
    if (english < 0 && is_english(text_of(p, FC_FAMILYLANG, n))) english = n;
  }
  if (english > 0) std::rotate(names.begin(), names.begin() + english, names.begin() + english + 1);
  return names;
}

std::string style_of(FcPattern* p) {
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(p, FC_SLANT, 0, &slant);
  if (slant == FC_SLANT_ITALIC) return "italic";
  if (slant == FC_SLANT_OBLIQUE) return "oblique";
  return "normal";
}

struct SetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Every regular file under `dir`, each folder's entries in name order.
// Linked folders are followed once each (by device and inode), so a link
// back up the tree cannot make the walk endless.
void collect_files(const std::string& dir, std::set<std::pair<dev_t, ino_t>>& seen, int depth,
                   std::vector<std::string>& files) {
  struct stat st {};
  if (depth > kMaxFolderDepth || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (!seen.emplace(st.st_dev, st.st_ino).second) return;
  std::error_code ec;
  std::vector<std::string> entries;
  for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec))
    entries.push_back(it->path().string());
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    if (::stat(entry.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      collect_files(entry, seen, depth + 1, files);
    else if (S_ISREG(st.st_mode))
      files.push_back(entry);
  }
}

}  // namespace

std::vector<DatabaseFace> load_font_database(const std::vector<std::string>& dirs) {
  std::vector<DatabaseFace> faces;
  // fontconfig's own folder scan writes (or, with no cache folder, complains
  // about) its caches; walking the folders here and having fontconfig read
  // each file keeps the scan to exactly these folders and writes nothing.
  std::vector<std::string> files;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const auto& dir : dirs) collect_files(dir, seen, 0, files);
  std::unique_ptr<FcFontSet, SetDeleter> set(FcFontSetCreate());
  if (!set) return faces;
  for (const auto& file : files) {
    int count = 0;
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), static_cast<unsigned>(-1), nullptr, &count,
                       set.get());
  }
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    DatabaseFace face;
    face.path = text_of(p, FC_FILE, 0);
    if (face.path.empty()) continue;  // not from a file
    int index = 0;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    if (index < 0 || index >= kNamedInstanceBase) continue;
    face.index = static_cast<std::uint32_t>(index);
    face.families = family_names(p);
    face.style = style_of(p);
    int spacing = 0;
    face.monospaced = FcPatternGetInteger(p, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
    faces.push_back(std::move(face));
  }
  return faces;
}

}  // namespace quillora_lib::system_fonts
