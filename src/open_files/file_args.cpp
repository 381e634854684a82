#include "open_files/file_args.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quillora_lib::open_files {

namespace fs = std::filesystem;

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%zz" and a lone "%" stay as they are, as URL parsers leave them.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The components that make two paths equal or not: repeated and trailing
// separators and "." do not count, except a leading "." of a relative path.
std::vector<std::string_view> path_components(std::string_view p) {
  std::vector<std::string_view> out;
  const bool absolute = !p.empty() && p.front() == '/';
  if (absolute) out.push_back("/");
  for (size_t i = 0; i < p.size();) {
    size_t j = std::min(p.find('/', i), p.size());
    std::string_view part = p.substr(i, j - i);
    bool leading_dot = part == "." && !absolute && out.empty();
    if (!part.empty() && (part != "." || leading_dot)) out.push_back(part);
    i = j + 1;
  }
  return out;
}

}  // namespace

bool looks_like_url(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!is_ascii_alpha(text[0])) return false;
  return std::all_of(text.begin(), text.begin() + colon, [](char c) {
    return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::optional<std::string> file_url_to_path(std::string_view text) {
  if (text.size() < 7 || !iequals(text.substr(0, 7), "file://")) return std::nullopt;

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
  if (is_windows_drive_letter(host)) {
    // "file://C:/x" is read as the path "/C:/x" with no host.
    path = "/" + std::string(rest);
    host = {};
  }
  std::string host_text = percent_decode(host);
  std::transform(host_text.begin(), host_text.end(), host_text.begin(), ascii_lower);
  if (!host_text.empty() && host_text != "localhost") return std::nullopt;
  if (path.empty()) path = "/";

  // Segments after the leading separator; "." and ".." are resolved, and one
  // that ends the path leaves a trailing separator.
  std::vector<std::string_view> segments;
  bool trailing_empty = false;
  std::string_view view = path;
  for (size_t i = 1;;) {
    size_t j = std::min(view.find_first_of("/\\", i), view.size());
    std::string_view seg = view.substr(i, j - i);
    bool last = j == view.size();
    if (is_double_dot(seg)) {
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
    out += percent_decode(seg);
  }
  if (trailing_empty || out.empty()) out.push_back('/');
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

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
  auto space_at_end = [&](std::string_view s) -> size_t {
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
      if (space_at_start(s.substr(s.size() - n)) == n) return n;
    return 0;
  };
  while (size_t n = space_at_start(t)) t.remove_prefix(n);
  while (size_t n = space_at_end(t)) t.remove_suffix(n);
  return t;
}

bool same_path(const std::string& a, const std::string& b) { return path_components(a) == path_components(b); }

std::vector<std::string> arguments_to_files(const std::vector<std::string>& argv,
                                            const std::optional<std::string>& working_folder) {
  std::vector<std::string> out;
  std::optional<fs::path> base;
  if (working_folder && !working_folder->empty()) base = fs::path(*working_folder);

  for (size_t n = 1; n < argv.size(); ++n) {
    std::string_view arg = trim_space(argv[n]);
    if (arg.empty() || arg.front() == '-') continue;
    std::string path;
    if (auto from_url = file_url_to_path(arg)) {
      path = *from_url;
    } else if (looks_like_url(arg)) {
      continue;
    } else {
      path = std::string(arg);
    }
    if (!path.empty() && path.front() != '/') {
      if (base) {
        path = (*base / path).string();
      } else {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        if (!ec) path = (cwd / path).string();
      }
    }
    if (!is_regular_file(path)) continue;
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

std::string to_utf8_lossy(std::string_view s) {
  static const std::string replacement = "\xef\xbf\xbd";
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    int more;
    unsigned char lo = 0x80, hi = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
      more = 1;
    } else if (b >= 0xe0 && b <= 0xef) {
      more = 2;
      if (b == 0xe0) lo = 0xa0;
      if (b == 0xed) hi = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      more = 3;
      if (b == 0xf0) lo = 0x90;
      if (b == 0xf4) hi = 0x8f;
    } else {
      out += replacement;
      ++i;
      continue;
    }
    size_t k = 1;
    bool ok = true;
    for (; k <= static_cast<size_t>(more); ++k) {
      if (i + k >= s.size()) { ok = false; break; }
      unsigned char c = s[i + k];
      unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xbf;
      if (c < min || c > max) { ok = false; break; }
    }
    if (ok) {
      out.append(s.substr(i, more + 1));
      i += more + 1;
    } else {
      out += replacement;
      i += k;
    }
  }
  return out;
}

}  // namespace quillora_lib::open_files
