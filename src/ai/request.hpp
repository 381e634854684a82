#pragma once
// Picture requests of the image tools: the background-removal reader with
// each command's largest side and the extra bytes per pixel that follow
// the RGBA picture (the object-removal mask).
#include "subject/request.hpp"

namespace quillora_lib::ai {

using subject::header_number;
using subject::PictureRequest;

// A side above `largest_side` first, then the body length
// (width × height × (4 + extra), overflow refused), then the job number and
// the 1 to 3000 range.
std::variant<subject::CheckedPicture, CommandError> check_picture(std::uint64_t job, std::uint64_t width,
                                                                  std::uint64_t height, std::uint64_t body_length,
                                                                  std::uint32_t largest_side, std::uint32_t extra);

std::variant<PictureRequest, CommandError> parse_picture(const CommandRequest& request, std::uint32_t largest_side,
                                                         std::uint32_t extra);

}  // namespace quillora_lib::ai
