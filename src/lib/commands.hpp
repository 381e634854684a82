#pragma once
// Start-up's command assembly: every area's commands into the one dispatcher.
#include <memory>

#include "app_context.hpp"
#include "dispatcher.hpp"
#include "files/files_context.hpp"

namespace quillora_lib {

// What the areas keep for the life of the process (their commands refer to it).
struct CommandAreas {
  std::unique_ptr<files::FilesContext> files;
};

// Registers every application command and the shell's services. Each area
// adds its own register_<area>_commands call here when its commands land, and
// their names to the command table.
std::unique_ptr<CommandAreas> register_commands(Dispatcher& dispatcher, AppContext& context);

// Application information for the page: name, version, identifier.
void register_app_info_service(Dispatcher& dispatcher, AppContext& context);

// The shell's own commands of this lot: platform_info.
void register_shell_commands(Dispatcher& dispatcher, AppContext& context);

}  // namespace quillora_lib
