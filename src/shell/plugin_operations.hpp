#pragma once
// The shell's services the page reaches as "plugin:<service>|<operation>":
// files and paths within the capability's scopes, dialogs, the opener, the
// window and web view, application information, events, restart, deep link.
#include <memory>
#include <optional>
#include <string>

#include "lib/app_context.hpp"
#include "lib/capability.hpp"
#include "lib/dispatcher.hpp"
#include "shell/main_window.hpp"

namespace quillora_lib::shell {

class PluginOperations;
struct PluginOperationsDeleter {
  void operator()(PluginOperations* p) const;
};
using PluginOperationsHandle = std::unique_ptr<PluginOperations, PluginOperationsDeleter>;

// `program` is the installed program, fixed at start-up (what restart starts).
// In a test run (`test_run`) the opener only logs what it would open.
PluginOperationsHandle register_plugin_operations(Dispatcher& dispatcher, AppContext& context, Capability& capability,
                                                  MainWindow& window, std::optional<std::string> program,
                                                  bool test_run);

// Once the window exists: a page that goes away takes its open files, line
// readers, watches and listeners with it.
void attach_plugin_operations(PluginOperations& plugins);

// After the loop has ended: starts the installed program again when the page
// asked for a restart; false when it did not.
bool restart_if_requested(PluginOperations& plugins);

// The script that writes the page's start-up facts (system, version, well-known folders) into
// the page before its own scripts run.
std::string boot_facts_script(const PluginOperations& plugins);

}  // namespace quillora_lib::shell
