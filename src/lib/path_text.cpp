/*
 * Works on paths as plain text, with no look at the file system. Two splitters feed the rest:
 * path_components keeps a leading "/" as a component and serves comparison, the ".." test, file
 * names and parents, while path_segments drops the root, keeps each "." and serves
 * lexically_plain. extension_of builds on file_name, so a path without a usable last component has
 * no extension either.
 */
#include "lib/path_text.hpp"

namespace quillora_lib {

std::vector<std::string> path_segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // On the pass where start equals size() nothing is found and the empty piece is skipped, so a
  // trailing slash adds no segment: "/a//b/" gives "a" and "b".
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) out.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.emplace_back("/");
    i = 1;
  }
  // A "." is kept only as the first component of a relative path: "./a" gives "." and "a", so
  // same_path tells it from "a", while "a/./b" equals "a/b".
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

std::string parent_of(std::string_view path) {
  auto parts = path_components(path);
  if (parts.empty()) return {};
  parts.pop_back();
  std::string out;
  // The root component is its own slash, so none is added after it: "/a/b" gives "/a", "/a" gives
  // "/", and both "a" and "/" give an empty string.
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
  // "a.tar.gz" gives "gz"; ".profile" has its only dot at 0 and gives none.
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
// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string lexically_plain(std::string_view path) {
  if (!is_absolute(path)) return std::string(path);
  std::vector<std::string> kept;
  for (auto& segment : path_segments(path)) {
    if (segment == ".") continue;
    if (segment == "..") {
      // With nothing left to drop, ".." has no effect: "/a/../../b" loses "a", stays at the root
      // and gives "/b".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(segment));
  }
  std::string out;
  for (const auto& segment : kept) out += "/" + segment;
  return out.empty() ? "/" : out;
}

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

}  // namespace quillora_lib
