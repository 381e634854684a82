#pragma once
// The bodies of the picture tools that answer a picture or an edge map:
// outline, upscale and object removal. Each runs its model through the
// runner and answers a "QLI1" frame.
#include "ai/commands.hpp"
#include "ai/prep.hpp"

namespace quillora_lib::ai {

inline constexpr std::uint32_t kUpscaleLargestSide = 512;

std::variant<CommandReply, CommandError> outline_body(AiState& state, const ModelEnvironment& env,
                                                      PictureRequest picture, const CancelFlag& cancel);
std::variant<CommandReply, CommandError> upscale_body(AiState& state, const ModelEnvironment& env,
                                                      PictureRequest picture, const CancelFlag& cancel);
// The body holds the picture followed by one mask byte per pixel.
std::variant<CommandReply, CommandError> remove_object_body(AiState& state, const ModelEnvironment& env,
                                                            PictureRequest picture, const CancelFlag& cancel);

// Smart selection: the encoder's embedding kept under the request's job
// number (null answered), then masks of clicks and boxes against it.
std::variant<CommandReply, CommandError> select_prepare_body(AiState& state, const ModelEnvironment& env,
                                                             PictureRequest picture, const CancelFlag& cancel);
std::variant<CommandReply, CommandError> select_mask(AiState& state, const ModelEnvironment& env,
                                                     std::uint32_t picture, const std::vector<prep::Point>& points,
                                                     const std::optional<prep::Box>& box);

}  // namespace quillora_lib::ai
