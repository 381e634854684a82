/*
 * Decides which paths count as font paths by matching them against a closed set of shapes.
 * font_path_allowed compares the two fixed paths, then the hashed files folder, then the family
 * folder, whose file part goes to the style and preview matchers. Anything unmatched is refused,
 * and check_font_path turns that refusal into a Forbidden error.
 */
#include "fonts/font_path.hpp"

#include <array>

namespace quillora_lib::fonts {

namespace {

constexpr std::string_view kFamilyList = "/api/v1/fonts/google";
constexpr std::string_view kCatalogue = "/api/v1/fonts/catalogue";
constexpr std::string_view kFilesFolder = "/api/v1/fonts/files/";
constexpr std::string_view kFamilyFolder = "/api/v1/fonts/google/";
constexpr std::array<std::string_view, 10> kWeights = {"100", "200", "300", "400", "500",
                                                      "600", "700", "800", "900", "1000"};

// Upper-case digits are refused.
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool all_hex(std::string_view s) {
  for (char c : s)
    if (!is_hex(c)) return false;
  return true;
}

// Lower-case letters, digits and hyphens, not starting with a hyphen.
bool is_slug(std::string_view s, std::size_t max) {
  if (s.empty() || s.size() > max || s.front() == '-') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// `s` is shortened only when the suffix matches; otherwise it is left as it was.
bool strip_suffix(std::string_view& s, std::string_view suffix) {
  if (s.size() < suffix.size() || s.substr(s.size() - suffix.size()) != suffix) return false;
  s.remove_suffix(suffix.size());
  return true;
}

// stem-weight-style.ttf, e.g. "roboto-400-normal.ttf".
bool is_style_file(std::string_view file) {
  if (!strip_suffix(file, ".ttf")) return false;
  // Cut from the right because the stem may contain hyphens itself: "open-sans-400-normal.ttf"
  // yields "normal", then "400", then "open-sans".
  auto style_dash = file.rfind('-');
  if (style_dash == std::string_view::npos) return false;
  std::string_view style = file.substr(style_dash + 1);
  if (style != "normal" && style != "italic") return false;
  file = file.substr(0, style_dash);
  auto weight_dash = file.rfind('-');
  if (weight_dash == std::string_view::npos) return false;
  std::string_view weight = file.substr(weight_dash + 1);
  bool known_weight = false;
  for (auto w : kWeights) known_weight = known_weight || w == weight;
  return known_weight && is_slug(file.substr(0, weight_dash), 40);
}

// preview-41-42-1f600.ttf: a subset holding just those code points.
bool is_preview_file(std::string_view file) {
  constexpr std::string_view prefix = "preview-";
  if (file.substr(0, prefix.size()) != prefix || !strip_suffix(file, ".ttf")) return false;
  file.remove_prefix(prefix.size());
  std::size_t count = 0;
  while (true) {
    auto dash = file.find('-');
    std::string_view point = file.substr(0, dash);
    // An empty point covers "preview-.ttf" as well as doubled or trailing hyphens. Each point has
    // one to six hex digits, and the 129th point fails the whole name.
    if (point.empty() || point.size() > 6 || !all_hex(point) || ++count > 128) return false;
    if (dash == std::string_view::npos) return true;
    file.remove_prefix(dash + 1);
  }
}

}  // namespace

bool font_path_allowed(std::string_view path) {
  if (path == kFamilyList || path == kCatalogue) return true;
  if (path.substr(0, kFilesFolder.size()) == kFilesFolder) {
    // The hash must be the entire remainder, so a further slash or a query string after it is
    // refused.
    std::string_view hash = path.substr(kFilesFolder.size());
    return hash.size() == 40 && all_hex(hash);
  }
  if (path.substr(0, kFamilyFolder.size()) != kFamilyFolder) return false;
  std::string_view rest = path.substr(kFamilyFolder.size());
  auto slash = rest.find('/');
  // The family must be a slug, which rules out "..", "%" and an empty name.
  if (slash == std::string_view::npos || !is_slug(rest.substr(0, slash), 81)) return false;
  std::string_view file = rest.substr(slash + 1);
  // None of the three forms admits another "/", so a path ends at the file:
  // ".../google/roboto/LICENSE" passes and ".../google/roboto/x/LICENSE" does not.
  return file == "LICENSE" || is_style_file(file) || is_preview_file(file);
}

std::optional<CommandError> check_font_path(std::string_view path) {
  if (font_path_allowed(path)) return std::nullopt;
  return CommandError(CommandError::Kind::Forbidden, "not a font path");
}

}  // namespace quillora_lib::fonts
