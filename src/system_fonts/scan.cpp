/*
 * Turns the font database into a Scan: a sorted list of families and a map from face keys to file
 * locations. scan_db gathers the faces by file, scan_file filters them and enters each accepted
 * face both in the map and in a group under its trimmed name, assemble_family reduces a group to
 * one family, and order_families sorts and caps the list. FontScans keeps the latest result and
 * hands out shared references to it.
 */
#include "system_fonts/scan.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "lib/utf8_text.hpp"
#include "system_fonts/face_facts.hpp"
#include "system_fonts/font_database.hpp"
#include "system_fonts/font_tables.hpp"

namespace quillora_lib::system_fonts {

namespace {

// Trims white space (Unicode's, not only ASCII's) at both ends of valid UTF-8.
std::string trim_name(const std::string& name) {
  const char* begin = name.c_str();
  const char* end = begin + name.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  // Steps back by whole characters, since a space such as U+3000 takes three bytes. A name of
  // nothing but spaces has already brought begin up to end and gives "".
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

// The limit counts bytes, so 200 allows 66 three-byte characters. The empty test must stay ahead
// of front(), which is undefined on an empty string.
bool family_name_usable(const std::string& name) {
  return !name.empty() && name.size() <= kMaxFamilyName && name.front() != '.';
}

// Faces of one file, visited in the database's order.
using FacesByFile = std::map<std::filesystem::path, std::vector<const DatabaseFace*>>;

void scan_file(const std::filesystem::path& path, const std::vector<const DatabaseFace*>& faces,
               FaceTableReader& reader, Scan& scan, std::map<std::string, std::vector<ScannedFace>>& groups) {
  // One read serves every wanted face of the file, collections included. A file that cannot be
  // read is skipped with its faces and the scan goes on.
  const FontFile file = read_font_file(path.string(), kMaxScannedFile);
  if (file.status != FontFile::Status::Read) return;
  for (const DatabaseFace* db : faces) {
    if (db->families.empty()) continue;
    // Only the first listed family name counts, and it is checked before the costlier table read.
    const std::string name = trim_name(to_text_lossy(db->families.front()));
    if (!family_name_usable(name)) continue;
    auto tables = reader.read(file.bytes, db->index);
    if (!tables || !tables->covers_latin_capitals) continue;
    if (is_symbol_face(tables->char_maps, tables->os2)) continue;
    const auto os2 = parse_os2(tables->os2);
    SystemFontFace face;
    face.key = face_key(db->path, db->index, file.stamp.size, file.stamp.mtime);
    face.style = db->style;
    face.weight = face_weight(os2);
    face.stretch = face_stretch(os2);
    FaceFacts facts{face_kind(db->monospaced, tables->os2, name), embedding_of(os2), tables->has_fvar};
    // Has to precede the next line, which moves the face and its key away.
    scan.faces[face.key] = FaceLocation{db->path, db->index, file.stamp};
    groups[name].emplace_back(std::move(face), std::move(facts));
  }
}

}  // namespace

SystemFontFamily assemble_family(std::string name, std::vector<ScannedFace> faces) {
  // Styles compare as text, so "italic" comes before "normal" and "normal" before "oblique".
  auto order = [](const ScannedFace& f) { return std::tie(f.first.style, f.first.weight, f.first.stretch); };
  // Stable, so among faces with equal style, weight and stretch the first one scanned survives
  // std::unique.
  std::stable_sort(faces.begin(), faces.end(),
                   [&](const ScannedFace& a, const ScannedFace& b) { return order(a) < order(b); });
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [&](const ScannedFace& a, const ScannedFace& b) { return order(a) == order(b); }),
              faces.end());
  // Style outweighs weight, and weight outweighs stretch: normal 700/5 gives (false, 300, 0) and
  // beats italic 400/5 with (true, 0, 0). On a tie the earlier face stays, so 300 wins over 500.
  auto distance = [](const SystemFontFace& f) {
    return std::make_tuple(f.style != "normal", std::abs(int{f.weight} - 400), std::abs(int{f.stretch} - 5));
  };
  std::size_t best = 0;
  for (std::size_t i = 1; i < faces.size(); ++i)
    if (distance(faces[i].first) < distance(faces[best].first)) best = i;

  SystemFontFamily family;
  family.family = std::move(name);
  // Without faces the facts keep their defaults, as faces[best] would be out of range.
  if (!faces.empty()) {
    family.kind = faces[best].second.kind;
    family.embedding = faces[best].second.embedding;
    family.variable = faces[best].second.variable;
  }
  for (auto& f : faces) family.faces.push_back(std::move(f.first));
  return family;
}

void order_families(std::vector<SystemFontFamily>& families) {
  std::vector<std::pair<std::string, SystemFontFamily>> keyed;
  keyed.reserve(families.size());
  // std::move is only a cast here: the family is moved inside the pair's constructor, after
  // lower_case has read its name.
  for (auto& f : families) keyed.emplace_back(lower_case(f.family), std::move(f));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (keyed.size() > kMaxFamilies) keyed.resize(kMaxFamilies);
  families.clear();
  for (auto& [lower, f] : keyed) families.push_back(std::move(f));
}

std::shared_ptr<const Scan> scan_db(const std::vector<std::string>& dirs) {
  auto scan = std::make_shared<Scan>();
  const std::vector<DatabaseFace> database = load_font_database(dirs);
  FacesByFile by_file;
  // Stores pointers into `database`, which must therefore stay unchanged until the scan_file loop
  // is done.
  for (const auto& face : database) by_file[std::filesystem::path(face.path)].push_back(&face);

  FaceTableReader reader;
  std::map<std::string, std::vector<ScannedFace>> groups;  // byte order of the names
  for (const auto& [path, faces] : by_file) scan_file(path, faces, reader, *scan, groups);
  for (auto& [name, faces] : groups) scan->families.push_back(assemble_family(name, std::move(faces)));
  order_families(scan->families);
  return scan;
}

Json families_json(const std::vector<SystemFontFamily>& families) {
  Json out = Json::array();
  for (const auto& family : families) {
    Json faces = Json::array();
    for (const auto& face : family.faces) {
      Json f = Json::object();
      f["key"] = face.key;
      f["style"] = face.style;
      f["weight"] = face.weight;
      f["stretch"] = face.stretch;
      faces.push_back(std::move(f));
    }
    Json j = Json::object();
    j["family"] = family.family;
    j["kind"] = family.kind;
    j["embedding"] = family.embedding;
    j["variable"] = family.variable;
    j["faces"] = std::move(faces);
    out.push_back(std::move(j));
  }
  return out;
}

std::shared_ptr<const Scan> FontScans::current_scan(bool refresh) {
  std::lock_guard<std::mutex> lock(mutex_);
  // If the scan throws, the assignment never happens and the previous scan stays current.
  if (!current_ || refresh) current_ = scan_db(folders_());
  return current_;
}

}  // namespace quillora_lib::system_fonts
