/*
 * Checks a picture request's sizes against its body, with room for extra bytes per pixel, before
 * handing it to the shared background-removal checks.
 */
#include "ai/request.hpp"

#include <string>

namespace quillora_lib::ai {

std::variant<subject::CheckedPicture, CommandError> check_picture(std::uint64_t job, std::uint64_t width,
                                                                  std::uint64_t height, std::uint64_t body_length,
                                                                  std::uint32_t largest_side, std::uint32_t extra) {
  if (width > largest_side || height > largest_side)
    return CommandError(CommandError::Kind::Invalid,
                        "picture must be at most " + std::to_string(largest_side) + " px a side");
  std::uint64_t area = 0, length = 0;
  // 100 × 50 with `extra` 1 needs 25,000 bytes; a product that overflows is refused before it can
  // match by wrapping round.
  if (__builtin_mul_overflow(width, height, &area) || __builtin_mul_overflow(area, 4ull + extra, &length) ||
      length != body_length)
    return CommandError(CommandError::Kind::Invalid, "picture bytes do not match its size");
  // Only the RGBA length, 20,000 in that example, is passed on, since the extra bytes are already
  // accounted for.
  return subject::check_request(job, width, height, area * 4);
}

std::variant<PictureRequest, CommandError> parse_picture(const CommandRequest& request, std::uint32_t largest_side,
                                                         std::uint32_t extra) {
  return subject::read_picture(request, check_picture, largest_side, extra);
}

}  // namespace quillora_lib::ai
