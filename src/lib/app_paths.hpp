#pragma once
// The application's folders on Linux: configuration, local data, the native
// records (kept where no page scope reaches), and the user's documents folder
// (whose "Quillora" folder is the default charts folder).
#include <functional>
#include <optional>
#include <string>

namespace quillora_lib {

struct AppPaths {
  std::string config_dir;      // $XDG_CONFIG_HOME/<identifier>
  std::string local_data_dir;  // $XDG_DATA_HOME/<identifier>
  std::string records_dir;     // $XDG_STATE_HOME/<identifier>: charts-folder.json, file-access.json
  std::string home_dir;        // $HOME
  std::string documents_dir;   // XDG_DOCUMENTS_DIR, else ~/Documents
  std::string charts_default() const { return documents_dir + "/Quillora"; }
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// Reads XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and HOME through `env` and the
// documents folder from user-dirs.dirs (as xdg-user-dir does).
AppPaths resolve_app_paths(const std::string& identifier, const EnvLookup& env);
AppPaths resolve_app_paths(const std::string& identifier);

// The value of XDG_DOCUMENTS_DIR in the text of a user-dirs.dirs file, with
// "$HOME" expanded; nothing when the file does not name it.
std::optional<std::string> documents_from_user_dirs(const std::string& text, const std::string& home);

}  // namespace quillora_lib
