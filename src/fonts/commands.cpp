/*
 * Connects the font command to a relay, turning the relay's answer into either a JSON failure or a
 * raw byte reply.
 */
#include "fonts/commands.hpp"

namespace quillora_lib::fonts {

void register_fonts_commands(Dispatcher& dispatcher, WorkerPool& web_calls, std::shared_ptr<FontsRelay> relay) {
  if (!relay) relay = std::make_shared<FontsRelay>(default_fonts_endpoint());
  // The handler holds its own shared_ptr, which keeps the relay alive as long as the handler
  // exists.
  dispatcher.add(kFontsApiGetCommand, web_calls, [relay](const CommandRequest& req) {
    const std::string path = arg_string(req, "path");
    const std::optional<std::string> if_none_match = arg_optional_string(req, "ifNoneMatch");
    auto answer = relay->get(path, if_none_match);
    if (auto* error = std::get_if<CommandError>(&answer)) return CommandReply::failure(error->to_json());
    return CommandReply::raw(std::move(std::get<Bytes>(answer)));
  });
}

}  // namespace quillora_lib::fonts
