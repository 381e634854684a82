#pragma once
// Start-up's command assembly: every area's commands into the one dispatcher.
#include "app_context.hpp"
#include "dispatcher.hpp"

namespace quillora_lib {

// Registers every application command. Each area adds its own
// register_<area>_commands call here when its commands land, and their names
// to the command table.
void register_commands(Dispatcher& dispatcher, AppContext& context);

// The shell's own commands of this lot: platform_info.
void register_shell_commands(Dispatcher& dispatcher, AppContext& context);

}  // namespace quillora_lib
