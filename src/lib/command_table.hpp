#pragma once
// The one list of the application's command names: what the dispatcher
// registers, what the permission manifest names and what the capability
// grants. An area adds its names here when its commands land.
#include <string>
#include <vector>

namespace quillora_lib {

// Application commands (snake_case), in the order of their areas.
const std::vector<std::string>& application_commands();

// Operations of the shell's own services granted to the window "main",
// addressed as "plugin:<service>|<operation>" on the same channel.
const std::vector<std::string>& granted_plugin_operations();

// File-system operations ("plugin:fs|…") whose path arguments the file scope checks.
bool is_file_system_operation(const std::string& name);

}  // namespace quillora_lib
