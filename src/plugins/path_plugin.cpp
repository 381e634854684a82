/*
 * Answers the page's path questions by string work on paths separated by "/". Joining and the
 * taking of a folder, a name or an extension all go through one normaliser, so a trailing or
 * doubled slash does not change their answers. Registration wraps these functions as synchronous
 * operations and gives the folder lookup its own copy of the folder set. Only "resolve" asks the
 * system for anything, namely the working directory.
 */
#include "plugins/path_plugin.hpp"

#include <unistd.h>

#include <cctype>
#include <map>

namespace quillora_lib::plugins {

std::string normalize_path(const std::string& path) {
  if (path.empty()) return ".";
  bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    if (seg == "..") {
      // A ".." cancels the last kept name but never another "..", so "a/../../b" becomes "../b".
      // An absolute path drops a ".." that has nothing to cancel, because the root has no parent:
      // "/../b" becomes "/b".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back("..");
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
  // Only a relative path can end up empty here, such as "a/.."; an absolute one keeps at least its
  // "/".
  if (out.empty()) return ".";
  return out;
}

std::string join_paths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    // An absolute part discards everything gathered before it: "a", "/b", "c" gives "/b/c". With
    // no parts, or only empty ones, the result is ".".
    if (p[0] == '/') joined = p;
    else joined = joined.empty() ? p : joined + "/" + p;
  }
  return normalize_path(joined);
}

std::string path_dirname(const std::string& path) {
  std::string p = normalize_path(path);
  if (p == "/") return "/";
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  // A slash at position 0 means the parent is the root; cutting there would give an empty string.
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string path_basename(const std::string& path, const std::string& strip_ext) {
  std::string p = normalize_path(path);
  if (p == "/") return "";
  auto slash = p.rfind('/');
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  // The ending is compared as given, dot included: "notes.md" less ".md" is "notes", less "md" is
  // "notes.". The name must be longer than the ending, so a file called just ".md" is not stripped
  // to nothing.
  if (!strip_ext.empty() && base.size() > strip_ext.size() &&
      base.compare(base.size() - strip_ext.size(), strip_ext.size(), strip_ext) == 0)
    base.resize(base.size() - strip_ext.size());
  return base;
}

std::string path_extname(const std::string& path) {
  std::string base = path_basename(path);
  auto dot = base.rfind('.');
  // A dot in first place marks a hidden name, not an extension: ".profile" has none, while
  // "a.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot + 1);
}

std::optional<std::string> well_known_folder(const WellKnownFolders& folders, const std::string& name) {
  // Pointers to members let this one static table serve whichever folder set the caller passes.
  static const std::map<std::string, std::string WellKnownFolders::*> names = {
      {"appConfig", &WellKnownFolders::config},     {"appLocalData", &WellKnownFolders::local_data},
      {"appData", &WellKnownFolders::local_data},   {"document", &WellKnownFolders::documents},
      {"home", &WellKnownFolders::home},            {"resource", &WellKnownFolders::resources},
      {"temp", &WellKnownFolders::temp},
  };
  // Both spellings travel: "appConfig" and "AppConfig".
  std::string key = name;
  if (!key.empty()) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  auto it = names.find(key);
  // A folder left empty in the set is answered like an unknown name, so callers never receive an
  // empty path.
  if (it == names.end() || (folders.*(it->second)).empty()) return std::nullopt;
  return folders.*(it->second);
}

void register_path_operations(Dispatcher& d, WellKnownFolders folders) {
  auto add = [&d](const std::string& op, CommandBody body) { d.add("plugin:path|" + op, CommandMode::Sync, std::move(body)); };
  add("resolve_directory", [folders](const CommandRequest& req) {
    std::string which = arg_string(req, "directory");
    auto base = well_known_folder(folders, which);
    if (!base) return CommandReply::failure(Json("unknown folder: " + which));
    if (auto sub = arg_optional_string(req, "path")) return CommandReply::value(join_paths({*base, *sub}));
    return CommandReply::value(*base);
  });
  add("join", [](const CommandRequest& req) { return CommandReply::value(join_paths(arg_string_list(req, "paths"))); });
  add("resolve", [](const CommandRequest& req) {
    std::vector<std::string> parts = arg_string_list(req, "paths");
    // The working directory goes in front only when the first part is not absolute. If getcwd
    // fails, the parts are joined as they came and the answer may stay relative.
    if (parts.empty() || parts.front().empty() || parts.front()[0] != '/') {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd)) parts.insert(parts.begin(), cwd);
    }
    return CommandReply::value(join_paths(parts));
  });
  add("normalize", [](const CommandRequest& req) { return CommandReply::value(normalize_path(arg_string(req, "path"))); });
  add("dirname", [](const CommandRequest& req) { return CommandReply::value(path_dirname(arg_string(req, "path"))); });
  add("extname", [](const CommandRequest& req) { return CommandReply::value(path_extname(arg_string(req, "path"))); });
  add("basename", [](const CommandRequest& req) {
    return CommandReply::value(path_basename(arg_string(req, "path"), arg_optional_string(req, "ext").value_or("")));
  });
  add("is_absolute", [](const CommandRequest& req) {
    std::string p = arg_string(req, "path");
    return CommandReply::value(!p.empty() && p[0] == '/');
  });
}

}  // namespace quillora_lib::plugins
