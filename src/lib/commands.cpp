#include "commands.hpp"

#include "test_commands.hpp"

namespace quillora_lib {

void register_shell_commands(Dispatcher& dispatcher, AppContext&) {
  // The page takes its "linux" branch wherever behaviour differs by system.
  dispatcher.add("platform_info", CommandMode::Sync,
                 [](const CommandRequest&) { return CommandReply::value(Json{{"os", "linux"}}); });
}

void register_commands(Dispatcher& dispatcher, AppContext& context) {
  register_shell_commands(dispatcher, context);
  if (context.test_host) register_test_commands(dispatcher, *context.test_host);
}

}  // namespace quillora_lib
