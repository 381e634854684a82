#pragma once
// The window's default icon: 32 × 32 RGBA pixels (4,096 bytes), drawn from the
// brand's colours: a linen tile with a small cross-stitch motif.
#include <array>
#include <cstdint>

namespace quillora_lib::config {

inline constexpr int kIconSide = 32;
using IconPixels = std::array<std::uint8_t, kIconSide * kIconSide * 4>;

const IconPixels& window_icon();

}  // namespace quillora_lib::config
