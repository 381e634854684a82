#pragma once
// The permission manifest of the application's commands: for each command an
// "allow-…" and a "deny-…" permission (underscores turned into hyphens), no
// default set and no scopes.
#include <string>
#include <vector>

namespace quillora_lib {

struct Permission {
  std::string id;       // "allow-save-file-atomic"
  std::string command;  // "save_file_atomic"
  bool allow = true;
};

std::string permission_id(const std::string& command, bool allow);

const std::vector<Permission>& permission_manifest();

}  // namespace quillora_lib
