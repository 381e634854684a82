#pragma once
// The shell's file-system service for the page ("plugin:fs|…"): reading and
// writing files within the capability's path scopes. A path is given absolute,
// or relative with options.baseDir "AppConfig", "AppLocalData" or "Document".
// Refused and failed operations answer a plain text.
#include "app_context.hpp"
#include "dispatcher.hpp"

namespace quillora_lib {

// Operations: read_file and read_text_file (raw bytes), write_file and
// write_text_file (raw body; headers "path" percent-encoded and optional
// "options" JSON {baseDir, append}), exists, mkdir {options.recursive},
// read_dir ([{name, isDirectory, isFile, isSymlink}]), remove
// {options.recursive}, rename {oldPath, newPath}, copy_file {fromPath, toPath},
// stat and lstat ({isFile, isDirectory, isSymlink, size, mtime}), truncate {len}.
// Also "plugin:path|resolve_directory" {directory} → the folder's path.
void register_fs_service(Dispatcher& dispatcher, AppContext& context);

// The names registered above.
const std::vector<std::string>& fs_service_operations();

}  // namespace quillora_lib
