#include "open_files/file_args.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "lib/path_text.hpp"
#include "lib/percent_text.hpp"

namespace quillora_lib::open_files {

namespace fs = std::filesystem;

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }

// A dot may be written as "%2e" in either letter case, so all four spellings of ".." have to match
// before the segments are decoded.
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// Uses stat, which follows links: a link to a regular file counts, while a folder or a dangling
// link does not.
bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool looks_like_url(std::string_view text) {
  size_t colon = text.find(':');
  // The colon has to stand at index 2 or later: "C:/x" has it at 1 and is no URL, while "ab:x" has
  // it at 2 and is one.
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!is_ascii_alpha(text[0])) return false;
  return std::all_of(text.begin(), text.begin() + colon, [](char c) {
    return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::optional<std::string> file_url_to_path(std::string_view text) {
  if (text.size() < 7 || !ascii_iequals(text.substr(0, 7), "file://")) return std::nullopt;

  // The URL rules drop leading and trailing controls and blanks and every
  // tab and line break inside.
  std::string url;
  {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
    for (size_t i = b; i < e; ++i)
      if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') url.push_back(text[i]);
  }
  std::string_view rest = std::string_view(url).substr(7);
  // Query and fragment are not part of the path.
  rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));

  size_t host_end = rest.find_first_of("/\\");
  std::string_view host = rest.substr(0, host_end);
  std::string path = host_end == std::string_view::npos ? std::string() : std::string(rest.substr(host_end));
  // The host was cut at the first separator, so a drive letter lands there; the path is rebuilt
  // from the whole rest to keep it.
  if (is_windows_drive_letter(host)) {
    // "file://C:/x" is read as the path "/C:/x" with no host.
    path = "/" + std::string(rest);
    host = {};
  }
  std::string host_text = percent_decode_lenient(host);
  host_text = ascii_lower(host_text);
  if (!host_text.empty() && host_text != "localhost") return std::nullopt;
  if (path.empty()) path = "/";

  // Segments after the leading separator; "." and ".." are resolved, and one
  // that ends the path leaves a trailing separator.
  std::vector<std::string_view> segments;
  bool trailing_empty = false;
  std::string_view view = path;
  // Starts at 1 to step over the leading separator. An empty segment is kept like a name, so "/a/"
  // yields "a" and "" and comes out as "/a/" again.
  for (size_t i = 1;;) {
    size_t j = std::min(view.find_first_of("/\\", i), view.size());
    std::string_view seg = view.substr(i, j - i);
    bool last = j == view.size();
    if (is_double_dot(seg)) {
      // ".." at the root has nothing to remove and is ignored, so "/../a" gives "/a".
      if (!segments.empty()) segments.pop_back();
      trailing_empty = last;
    } else if (is_single_dot(seg)) {
      trailing_empty = last;
    } else {
      segments.push_back(seg);
    }
    if (last) break;
    i = j + 1;
  }

  std::string out;
  for (auto seg : segments) {
    out.push_back('/');
    out += percent_decode_lenient(seg);
  }
  if (trailing_empty || out.empty()) out.push_back('/');
  // An escape such as "%00" can decode to a NUL byte, at which the C file calls would end the path
  // early.
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

// The result is a view into the caller's text, so it is valid only as long as that text is. Each
// helper returns the byte length of one space character, or 0 to end its loop.
std::string_view trim_space(std::string_view t) {
  auto space_at_start = [](std::string_view s) -> size_t {
    if (s.empty()) return 0;
    unsigned char c = s[0];
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    static const char* const wide[] = {"\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\xa8",
                                       "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
    for (const char* w : wide)
      if (s.substr(0, std::char_traits<char>::length(w)) == w) return std::char_traits<char>::length(w);
    // U+2000 to U+200A
    if (s.size() >= 3 && c == 0xe2 && static_cast<unsigned char>(s[1]) == 0x80 &&
        static_cast<unsigned char>(s[2]) >= 0x80 && static_cast<unsigned char>(s[2]) <= 0x8a)
      return 3;
    return 0;
  };
  // Tries the last one, two and three bytes and accepts a suffix only when one space fills it
  // exactly. For "a" followed by C2 A0, the single byte A0 fails and the two-byte suffix matches.
  auto space_at_end = [&](std::string_view s) -> size_t {
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
      if (space_at_start(s.substr(s.size() - n)) == n) return n;
    return 0;
  };
  while (size_t n = space_at_start(t)) t.remove_prefix(n);
  while (size_t n = space_at_end(t)) t.remove_suffix(n);
  return t;
}

std::vector<std::string> arguments_to_files(const std::vector<std::string>& argv,
                                            const std::optional<std::string>& working_folder) {
  std::vector<std::string> out;
  // A launch's own names are relative to this process's folder; a second
  // launch's to the folder it was started in, and when that folder is unknown
  // or gone its relative names name nothing here.
  std::optional<fs::path> base;
  bool relative_names_usable = true;
  if (working_folder) {
    std::error_code ec;
    relative_names_usable = !working_folder->empty() && fs::is_directory(*working_folder, ec);
    if (relative_names_usable) base = fs::path(*working_folder);
  }

  for (size_t n = 1; n < argv.size(); ++n) {
    std::string_view arg = trim_space(argv[n]);
    if (arg.empty() || arg.front() == '-') continue;
    std::string path;
    // This test has to come before looks_like_url, which also accepts "file:". A file URL with a
    // foreign host yields nothing here and is then skipped as a link.
    if (auto from_url = file_url_to_path(arg)) {
      path = *from_url;
    } else if (looks_like_url(arg)) {
      continue;
    } else {
      path = std::string(arg);
    }
    if (!path.empty() && path.front() != '/') {
      if (!relative_names_usable) continue;
      if (base) {
        path = (*base / path).string();
      } else {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        if (!ec) path = (cwd / path).string();
      }
    }
    if (!is_regular_file(path)) continue;
    // Compared after the name was made absolute, so "a.txt" and its full path can meet as one
    // file; the first mention keeps its place.
    if (std::any_of(out.begin(), out.end(), [&](const std::string& p) { return same_path(p, path); })) continue;
    out.push_back(std::move(path));
  }
  return out;
}

std::vector<std::string> urls_to_files(const std::vector<std::string>& urls) {
  std::vector<std::string> out;
  for (const auto& url : urls) {
    auto path = file_url_to_path(url);
    if (path && is_regular_file(*path)) out.push_back(std::move(*path));
  }
  return out;
}

}  // namespace quillora_lib::open_files
