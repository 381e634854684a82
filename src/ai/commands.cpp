#include "ai/commands.hpp"

namespace quillora_lib::ai {

CommandReply picture_command(AiState& state, const ModelEnvironment& env, const CommandRequest& request,
                             std::uint32_t largest_side, std::uint32_t extra, const PictureBody& body) {
  auto parsed = parse_picture(request, largest_side, extra);
  if (auto* e = std::get_if<CommandError>(&parsed)) return CommandReply::failure(e->to_json());
  PictureRequest& picture = std::get<PictureRequest>(parsed);
  state.cancel_running(std::nullopt);
  CancelFlag cancel = state.running.start(picture.job);
  std::variant<CommandReply, CommandError> result =
      CommandError(CommandError::Kind::Failed, "the AI tool stopped unexpectedly");
  try {
    result = body(state, env, std::move(picture), cancel);
  } catch (...) {
  }
  state.running.finish(cancel);
  if (auto* e = std::get_if<CommandError>(&result)) return CommandReply::failure(e->to_json());
  return std::move(std::get<CommandReply>(result));
}

void ai_cancel(AiState& state, std::uint32_t job) { state.cancel_running(job); }

void register_ai_commands(Dispatcher& dispatcher, AiState& state, ModelEnvironment) {
  // Inline: a cancellation must not queue behind the work it stops.
  dispatcher.add("ai_cancel", CommandMode::Sync, [&state](const CommandRequest& request) {
    ai_cancel(state, arg_u32(request, "job"));
    return CommandReply::value(nullptr);
  });
  dispatcher.add("ai_release", CommandMode::Async, [&state](const CommandRequest&) {
    try {
      release(state);
    } catch (...) {
      return CommandReply::failure(
          CommandError(CommandError::Kind::Failed, "could not release the AI models").to_json());
    }
    return CommandReply::value(nullptr);
  });
}

}  // namespace quillora_lib::ai
