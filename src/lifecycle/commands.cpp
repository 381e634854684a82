/*
 * Connects the page's commands to the pending files, the quit gate, the notices and the launch
 * links. The managed states are looked up once, at registration, and the handlers work on them
 * directly.
 */
#include "lifecycle/commands.hpp"

#include "open_files/pending_open_files.hpp"
#include "quit_guard/quit_gate.hpp"

namespace quillora_lib {

void register_lifecycle_commands(Dispatcher& dispatcher, ManagedStates& states, LifecycleServices services) {
  // The handlers keep these references, so both states must be managed before this call and
  // outlive the handlers.
  auto& pending = states.get<open_files::PendingOpenFiles>();
  auto& gate = states.get<quit_guard::QuitGate>();

  dispatcher.add("take_pending_open_files", CommandMode::Sync,
                 [&pending](const CommandRequest&) { return CommandReply::value(Json(pending.take())); });
  dispatcher.add("quit_ack", CommandMode::Sync, [&gate](const CommandRequest&) {
    quit_guard::quit_ack(gate);
    return CommandReply::value();
  });
  dispatcher.add("quit_reply", CommandMode::Sync, [&gate](const CommandRequest& req) {
    quit_guard::quit_reply(arg_bool(req, "approved"), gate);
    return CommandReply::value();
  });
  // Captures the services by value, so the callables remain usable after registration returns. An
  // unset resource_dir counts as no folder.
  dispatcher.add("open_source_notices", CommandMode::Sync, [services](const CommandRequest&) {
    auto dir = services.resource_dir ? services.resource_dir() : std::nullopt;
    return CommandReply::value(window::open_source_notices(dir, services.open_path));
  });
  // With a null launch_links the command is not registered at all, which differs from answering
  // null. Only the pointer is kept, so the object must outlive the handler.
  if (services.launch_links)
    dispatcher.add("plugin:deep-link|get_current", CommandMode::Sync,
                   [links = services.launch_links](const CommandRequest&) {
                     auto current = links->current();
                     return CommandReply::value(current ? Json(*current) : Json(nullptr));
                   });
}

}  // namespace quillora_lib
