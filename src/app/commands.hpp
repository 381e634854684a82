#pragma once
// The program's assembly: every area's commands into the one dispatcher. It
// sits above the areas and below the shell; src/lib never includes it.
#include <memory>

#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "files/files_context.hpp"

namespace quillora_lib {

// What the areas keep for the life of the process (their commands refer to it).
struct CommandAreas {
  std::unique_ptr<files::FilesContext> files;
  // The relays to the outside; file commands run on the dispatcher's pool.
  std::unique_ptr<WorkerPool> web_calls;
};

// Registers every application command and the shell's services. Each area
// adds its own register_<area>_commands call here when its commands land, and
// their names to the command table.
std::unique_ptr<CommandAreas> register_commands(Dispatcher& dispatcher, AppContext& context);

// The shell's own commands of this lot: platform_info.
void register_shell_commands(Dispatcher& dispatcher, AppContext& context);

}  // namespace quillora_lib
