#pragma once
// The image tools' answer frame "QLI1": magic, width, height, channels (1 or
// 4), score, then the pixels as they are.
#include <cstdint>
#include <vector>

namespace quillora_lib::ai::prep {

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                 const std::vector<std::uint8_t>& pixels, float score);

}  // namespace quillora_lib::ai::prep
