/*
 * Does the pixel arithmetic on both sides of the detector and ahead of the recognizer.
 * detector_input and ink_box both take their padded size from padded_side, so a map index and a
 * crop pixel share the same x and y. The box that comes out sets strip_width, and recognizer_input
 * samples the box into a strip of that width.
 */
#include "ocr/tensors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillora_lib::ocr {

namespace {

constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
constexpr float kDeviation[3] = {0.229f, 0.224f, 0.225f};

// Maps a byte to 0..1, then shifts and scales it per channel: 255 in channel 0 gives (1 − 0.485) /
// 0.229, about 2.25.
float detector_value(std::uint8_t byte, int channel) {
  return (static_cast<float>(byte) / 255.0f - kMean[channel]) / kDeviation[channel];
}

}  // namespace

// 33 gives 64 / 32 * 32 = 64, and 32 stays 32. The side is widened before the addition so that it
// can't wrap at 32 bits.
std::size_t padded_side(std::uint32_t side) { return std::max<std::size_t>(32, (std::size_t{side} + 31) / 32 * 32); }

std::vector<float> detector_input(const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h) {
  const std::size_t pw = padded_side(w), ph = padded_side(h), plane = pw * ph;
  std::vector<float> input(3 * plane);
  for (int c = 0; c < 3; ++c) {
    const float white = detector_value(255, c);
    float* out = input.data() + c * plane;
    for (std::size_t y = 0; y < ph; ++y)
      for (std::size_t x = 0; x < pw; ++x)
        out[y * pw + x] = x < w && y < h ? detector_value(rgba[(y * w + x) * 4 + c], c) : white;
  }
  return input;
}

Box ink_box(const std::vector<float>& map, std::uint32_t w, std::uint32_t h) {
  const std::size_t pw = padded_side(w), ph = padded_side(h);
  std::size_t min_x = pw, max_x = 0, min_y = ph, max_y = 0;
  bool found = false;
  for (std::size_t y = 0; y < ph; ++y)
    for (std::size_t x = 0; x < pw; ++x)
      if (map[y * pw + x] >= kInkThreshold) {
        found = true;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
      }
  Box box = whole_crop(w, h);
  if (found) {
    // The padding is unsigned, so the subtraction is guarded: ink starting at column 1 gives 0,
    // not a huge number.
    const std::size_t x0 = min_x >= 2 ? min_x - 2 : 0, y0 = min_y >= 2 ? min_y - 2 : 0;
    const std::size_t x1 = std::min(pw - 1, max_x + 2), y1 = std::min(ph - 1, max_y + 2);
    box.width = static_cast<std::uint32_t>(std::min<std::size_t>(w, x1 - x0 + 1));
    box.height = static_cast<std::uint32_t>(std::min<std::size_t>(h, y1 - y0 + 1));
    box.x0 = static_cast<std::uint32_t>(std::min<std::size_t>(x0, w - 1));
    box.y0 = static_cast<std::uint32_t>(std::min<std::size_t>(y0, h - 1));
  }
  // Ink may lie in the white padding, so the box is cut to the crop. With w = 100 and ink in
  // columns 90 to 110, x0 is 88, the width 25 is cut to 100 − 88 = 12.
  box.width = std::max(1u, std::min(w - box.x0, box.width));
  box.height = std::max(1u, std::min(h - box.y0, box.height));
  return box;
}

std::uint64_t strip_width(std::uint32_t bw, std::uint32_t bh) {
  const float r = std::round(static_cast<float>(kStripHeight) * static_cast<float>(bw) / static_cast<float>(bh));
  std::uint64_t width = 0;
  // Converting a float beyond the integer's range is undefined, so it is capped first. A 100 × 20
  // box gives 48 * 100 / 20 = 240.
  if (r >= static_cast<float>(std::numeric_limits<std::uint64_t>::max()))
    width = std::numeric_limits<std::uint64_t>::max();
  else if (r > 0)
    width = static_cast<std::uint64_t>(r);
  return width >= 9 ? width : 8;
}

std::vector<float> recognizer_input(const std::uint8_t* rgba, std::uint32_t w, const Box& box,
                                    std::uint64_t strip_width) {
  const std::size_t sw = strip_width, plane = kStripHeight * sw;
  std::vector<float> input(3 * plane);
  auto source = [](std::size_t i, std::size_t out_side, std::uint32_t in_side) {
    // Maps the centre of an output pixel back into the box, then takes the whole part. From 24
    // pixels to 48, i = 0 gives −0.25, clamped to 0, and i = 3 gives 1.25, so pixel 1.
    const float s = (static_cast<float>(i) + 0.5f) * static_cast<float>(in_side) / static_cast<float>(out_side) - 0.5f;
    return static_cast<std::size_t>(std::clamp(s, 0.0f, static_cast<float>(in_side - 1)));
  };
  std::vector<std::size_t> columns(sw);
  for (std::size_t x = 0; x < sw; ++x) columns[x] = box.x0 + source(x, sw, box.width);
  for (std::size_t y = 0; y < kStripHeight; ++y) {
    const std::uint8_t* row = rgba + (std::size_t{box.y0} + source(y, kStripHeight, box.height)) * w * 4;
    for (std::size_t x = 0; x < sw; ++x)
      for (int c = 0; c < 3; ++c)
        input[c * plane + y * sw + x] = (static_cast<float>(row[columns[x] * 4 + c]) / 255.0f - 0.5f) * 2.0f;
  }
  return input;
}

}  // namespace quillora_lib::ocr
