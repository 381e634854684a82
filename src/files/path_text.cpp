/*
 * Splits paths into components and checks or converts the bytes they are written in, without
 * touching the file system. Equality, the ".." check, file names and parents all rest on
 * path_components, so they share one view of repeated slashes and "."; extension_of builds on
 * file_name in turn. The text half rests on utf8_sequence, which both the strict check and the
 * lossy conversion step through. decode_path_header chains the header check, the percent decoding
 * and the UTF-8 check.
 */
#include "files/path_text.hpp"

namespace quillora_lib::files {

// "/a//./b/" gives "/", "a", "b", and an empty path gives no components. ".." is kept as it
// stands, so "/a/../b" and "/b" are different paths here.
std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.emplace_back("/");
    i = 1;
  }
  // Only a relative path can keep a ".", and only as its first component: "./a" gives ".", "a" and
  // so differs from "a", while "/./a" equals "/a".
  bool first = out.empty();
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (!part.empty() && (part != "." || first)) out.emplace_back(part);
    if (!part.empty()) first = false;
    i = end + 1;
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) {
  return path_components(a) == path_components(b);
}

bool is_absolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool has_parent_dir(std::string_view path) {
  for (const auto& c : path_components(path))
    if (c == "..") return true;
  return false;
}

std::optional<std::string> file_name(std::string_view path) {
  auto parts = path_components(path);
  if (parts.empty()) return std::nullopt;
  const std::string& last = parts.back();
  if (last == "/" || last == ".." || last == ".") return std::nullopt;
  return last;
}

// Rebuilt from the components, so the result is normalised: "/a//b/c" gives "/a/b". A single
// relative name, the root and an empty path all give an empty string.
std::string parent_of(std::string_view path) {
  auto parts = path_components(path);
  if (parts.empty()) return {};
  parts.pop_back();
  std::string out;
  for (const auto& p : parts) {
    if (p == "/") {
      out = "/";
      continue;
    }
    if (!out.empty() && out.back() != '/') out += '/';
    out += p;
  }
  return out;
}

std::optional<std::string> extension_of(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  // ".profile" has no extension, "a.tar.gz" has "gz" and "a." has an empty one.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t len;
  std::uint32_t cp;
  if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest code point allowed for each length, indexed by `len`. It refuses overlong forms: C0
  // 80 decodes to 0, below the 0x80 a two-byte sequence must reach. Surrogates and values past
  // 0x10FFFF are refused as well.
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8_sequence(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_text_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8_sequence(bytes, i);
    // Advancing a single byte lets decoding pick up again at the next valid start. Each bad byte
    // gets its own mark, so a cut-off E2 82 becomes two U+FFFD.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be present: in "%4", i + 2 equals the size, so it is refused, while "%41"
    // gives 4 * 16 + 1 = 65, "A".
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Checked on the whole result because one character may be spread over several escapes, as in
  // "%C3%A9".
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

bool is_header_text(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return false;
  }
  return true;
}

std::optional<std::string> decode_path_header(const std::optional<std::string>& value) {
  // The ASCII rule applies to the encoded text only; the decoded path may hold other characters,
  // but they must arrive as escapes.
  if (!value || !is_header_text(*value)) return std::nullopt;
  return percent_decode(*value);
}

}  // namespace quillora_lib::files
