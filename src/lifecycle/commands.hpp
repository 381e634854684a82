#pragma once
// The page's commands for opened files, the quit guard and the notices.
#include <functional>
#include <optional>
#include <string>

#include "lib/dispatcher.hpp"
#include "lib/managed_states.hpp"
#include "open_files/deep_links.hpp"
#include "window/notices.hpp"

namespace quillora_lib {

struct LifecycleServices {
  // The application's resource folder, nothing when it cannot be found.
  std::function<std::optional<std::string>()> resource_dir;
  window::PathOpener open_path;
  // The links the application was started with, for the page to ask.
  const open_files::LaunchLinks* launch_links = nullptr;
};

// Adds take_pending_open_files, quit_ack, quit_reply and open_source_notices,
// and the shell operation that answers the launch's links (a list, or null).
// PendingOpenFiles and QuitGate must be managed in `states`.
void register_lifecycle_commands(Dispatcher& dispatcher, ManagedStates& states, LifecycleServices services);

}  // namespace quillora_lib
