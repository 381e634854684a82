#pragma once
// The page's path service ("plugin:path|…"): the well-known folders and plain
// path arithmetic. Pure string work; nothing touches the disk.
#include <optional>
#include <string>
#include <vector>

#include "lib/dispatcher.hpp"

namespace quillora_lib::plugins {

struct WellKnownFolders {
  std::string config;      // the application's configuration folder
  std::string local_data;  // the application's local-data folder
  std::string documents;
  std::string home;
  std::string resources;
  std::string temp;
};

// Lexical normalisation: "." dropped, ".." taken back, repeated "/" folded.
std::string normalize_path(const std::string& path);
std::string join_paths(const std::vector<std::string>& parts);
std::string path_dirname(const std::string& path);
std::string path_basename(const std::string& path, const std::string& strip_ext = "");
std::string path_extname(const std::string& path);

// The folder named "appConfig", "appLocalData" (or "appData"), "document",
// "home", "resource" or "temp"; a leading capital is accepted too.
std::optional<std::string> well_known_folder(const WellKnownFolders& folders, const std::string& name);

void register_path_operations(Dispatcher& dispatcher, WellKnownFolders folders);

}  // namespace quillora_lib::plugins
