/*
 * Works out the application's folders from environment variables and the user-dirs.dirs file. The
 * lookup is passed in as a function, so the same rules run on the real environment or on supplied
 * values. Unusable settings are skipped in favour of a default under the home folder.
 */
#include "app_paths.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillora_lib {

namespace {
// A lone "/" is kept, so the root folder does not turn into an empty path.
std::string strip_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

// The last usable line wins, and a bad line after it does not undo it. With home /home/u, the
// value "$HOME/Docs/" becomes /home/u/Docs.
std::optional<std::string> documents_from_user_dirs(const std::string& text, const std::string& home) {
  std::istringstream in(text);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() < 2 || value.front() != '"') continue;
    // The search starts after the opening quote; text behind the closing one is ignored.
    auto close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    else if (value.empty() || value[0] != '/') continue;
    // A documents folder equal to the home folder means "not set".
    if (strip_slashes(value) == strip_slashes(home)) continue;
    found = strip_slashes(value);
  }
  return found;
}

AppPaths resolve_app_paths(const std::string& identifier, const EnvLookup& env) {
  std::string home = env("HOME").value_or("");
  auto dir = [&](const char* var, const std::string& fallback) {
    auto v = env(var);
    // Relative values are invalid by the XDG rules and ignored.
    return strip_slashes(v && !v->empty() && (*v)[0] == '/' ? *v : home + fallback);
  };
  std::string config_home = dir("XDG_CONFIG_HOME", "/.config");
  AppPaths p;
  p.config_dir = config_home + "/" + identifier;
  p.local_data_dir = dir("XDG_DATA_HOME", "/.local/share") + "/" + identifier;
  p.records_dir = dir("XDG_STATE_HOME", "/.local/state") + "/" + identifier;
  p.home_dir = strip_slashes(home);
  // The file sits in the shared configuration folder, not in the application's own. When it cannot
  // be opened the text stays empty and the Documents default applies.
  std::ifstream f(config_home + "/user-dirs.dirs");
  std::ostringstream text;
  if (f) text << f.rdbuf();
  p.documents_dir = documents_from_user_dirs(text.str(), home).value_or(home + "/Documents");
  return p;
}

AppPaths resolve_app_paths(const std::string& identifier) {
  return resolve_app_paths(identifier, [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    // A std::string must not be built from null, so an unset variable becomes nullopt.
    if (!v) return std::nullopt;
    return std::string(v);
  });
}

}  // namespace quillora_lib
