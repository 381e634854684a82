/*
 * Turns absolute paths into link-resolved ones even when their last parts do not exist yet.
 * realpath handles what is on disk, and the remaining names are appended as text.
 */
#include "lib/path_resolve.hpp"

#include <limits.h>
#include <stdlib.h>

#include <vector>

#include "lib/path_text.hpp"

namespace quillora_lib {

namespace {

std::vector<std::string> segments_of(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& segments) {
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

// Follows every link of the longest existing prefix; the rest is lexical.
std::string resolve_following(const std::vector<std::string>& raw) {
  // Drops names from the end until the rest resolves. For "/a/b/c" where only "/a" exists and
  // links to "/x", it tries "/a/b", then "/a", and returns "/x/b/c".
  if (auto whole = real_path(joined(raw))) return *whole;
  std::size_t existing = raw.size();
  std::optional<std::string> base;
  while (existing > 0) {
    --existing;
    if ((base = real_path(joined({raw.begin(), raw.begin() + static_cast<long>(existing)})))) break;
  }
  std::vector<std::string> out = segments_of(base.value_or("/"));
  for (std::size_t i = existing; i < raw.size(); ++i) {
    if (raw[i] == ".") continue;
    // At the root ".." has nothing to remove and is ignored.
    if (raw[i] == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(raw[i]);
  }
  return joined(out);
}

}  // namespace

std::optional<std::string> real_path(const std::string& path) {
  char buf[PATH_MAX];
  if (path.empty() || !::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

std::optional<std::string> resolve_path(const std::string& path, FinalLink final) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> raw = segments_of(path);
  // Keeps a final link as itself, so the result names the link and not its target. A last "." or
  // ".." names no entry and is resolved in full.
  if (final == FinalLink::Keep && !raw.empty() && raw.back() != "." && raw.back() != "..") {
    std::string last = raw.back();
    raw.pop_back();
    std::string folder = resolve_following(raw);
    return folder == "/" ? "/" + last : folder + "/" + last;
  }
  return resolve_following(raw);
}

// Resolves the folder but leaves the file name alone, so the file need not exist. If the folder
// cannot be resolved, the path comes back unchanged.
std::string canonical_folder_key(const std::string& path) {
  std::string folder = parent_of(path);
  auto name = file_name(path);
  if (!folder.empty() && name) {
    if (auto canonical = real_path(folder)) return join_path(*canonical, *name);
  }
  return path;
}

}  // namespace quillora_lib
