#pragma once
// The image tools' commands: the shared frame of the raw picture commands
// (newest request wins), `ai_cancel` {job} and `ai_release`.
#include <cstdint>
#include <functional>
#include <variant>

#include "ai/request.hpp"
#include "ai/state.hpp"
#include "lib/dispatcher.hpp"

namespace quillora_lib::ai {

// A raw command's body: the checked picture and the job's cancel flag in,
// the answer (a frame, or null) out.
using PictureBody =
    std::function<std::variant<CommandReply, CommandError>(AiState&, const ModelEnvironment&, PictureRequest, const CancelFlag&)>;

// Reads the picture (refusals answered before anything else happens),
// cancels the running job, installs this one, runs the body, clears the
// record if it is still this job's. "the AI tool stopped unexpectedly" when
// the body ends abnormally.
CommandReply picture_command(AiState& state, const ModelEnvironment& env, const CommandRequest& request,
                             std::uint32_t largest_side, std::uint32_t extra, const PictureBody& body);

void ai_cancel(AiState& state, std::uint32_t job);

void register_ai_commands(Dispatcher& dispatcher, AiState& state, ModelEnvironment env);

}  // namespace quillora_lib::ai
