/*
 * Builds, once on first use, an allow and then a deny permission for each application command; the
 * id gets hyphens for underscores, while the command field keeps the name as it was.
 */
#include "permissions.hpp"

#include <algorithm>

#include "command_table.hpp"

namespace quillora_lib {

std::string permission_id(const std::string& command, bool allow) {
  std::string id = command;
  std::replace(id.begin(), id.end(), '_', '-');
  return (allow ? "allow-" : "deny-") + id;
}

const std::vector<Permission>& permission_manifest() {
  static const std::vector<Permission> manifest = [] {
    std::vector<Permission> m;
    for (const auto& name : application_commands()) {
      m.push_back({permission_id(name, true), name, true});
      m.push_back({permission_id(name, false), name, false});
    }
    return m;
  }();
  return manifest;
}

}  // namespace quillora_lib
