#pragma once
// The pictures the two text models see: the detector's padded crop, the
// box of ink read from its probability map, and the recognizer's strip of
// height 48 sampled from that box. Channel planes R, G, B, each row-major.
#include <cstdint>
#include <vector>

namespace quillora_lib::ocr {

inline constexpr std::uint32_t kStripHeight = 48;
// A detector value counts as ink from this probability on.
inline constexpr float kInkThreshold = 0.3f;

// A side rounded up to a multiple of 32, at least 32.
std::size_t padded_side(std::uint32_t side);

// [1, 3, H′, W′] for a w × h RGBA crop: the crop normalised by the
// detector's channel means and deviations, white to its right and below.
std::vector<float> detector_input(const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h);

struct Box {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Box&) const = default;
};
inline Box whole_crop(std::uint32_t w, std::uint32_t h) { return {0, 0, w, h}; }

// The bounding box of ink in the H′ × W′ map, two pixels wider on each side,
// kept inside the crop; the whole crop when nothing reaches the threshold.
Box ink_box(const std::vector<float>& map, std::uint32_t w, std::uint32_t h);

// The strip's width for a bw × bh box: 48 × bw / bh rounded, at least 8.
std::uint64_t strip_width(std::uint32_t bw, std::uint32_t bh);

// [1, 3, 48, W_r]: the box sampled at pixel centres, −1 for black to +1
// for white.
std::vector<float> recognizer_input(const std::uint8_t* rgba, std::uint32_t w, const Box& box,
                                    std::uint64_t strip_width);

}  // namespace quillora_lib::ocr
