#pragma once
// The image tools' commands: the shared frame of the raw picture commands
// (newest request wins), `ai_cancel` {job} and `ai_release`.
#include <cstdint>
#include <functional>
#include <variant>

#include "ai/prep.hpp"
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

// `ai_select_mask`'s arguments: `picture`, `points` ({x, y, keep} or
// [x, y, keep]), `rect` (null, absent or [x0, y0, x1, y1]). Throws
// ArgumentError on anything else.
struct SelectMaskArguments {
  std::uint32_t picture = 0;
  std::vector<prep::Point> points;
  std::optional<prep::Box> box;
};
SelectMaskArguments read_select_mask(const CommandRequest& request);

void register_ai_commands(Dispatcher& dispatcher, AiState& state, ModelEnvironment env);

}  // namespace quillora_lib::ai
