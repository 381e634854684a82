#pragma once
// Preparing pictures for the image tools' models and turning their answers
// into pictures, masks and the answer frame "QLI1" (magic, width, height,
// channels 1 or 4, score, then the pixels as they are).
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "lib/command_error.hpp"

namespace quillora_lib::ai::prep {

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                 const std::vector<std::uint8_t>& pixels, float score);

// Three planes R, G, B of width × height values 0–255, laid over white.
std::vector<float> rgb_planes_over_white(const std::uint8_t* rgba, std::size_t width, std::size_t height);

// Position `i` of a border that repeats the edge and goes on as a mirror
// image of a side of `length`, again and again: 0, 1, 2, 2, 1, 0, 0, 1, ...
std::size_t mirrored(std::size_t i, std::size_t length);

// Outline: over white, shrunk to at most 1024 on the longer side, extended
// to multiples of 16 by mirroring, planes B, G, R minus their means.
struct TeedInput {
  std::vector<float> values;
  std::size_t e = 0, f = 0;    // working size
  std::size_t pw = 0, ph = 0;  // padded size
};
TeedInput teed_input(const std::uint8_t* rgba, std::size_t width, std::size_t height);
// The top-left e × f edge values back at width × height, as bytes.
std::vector<std::uint8_t> edges_to_mask(const std::vector<float>& edges, std::size_t pw, std::size_t ph,
                                        std::size_t e, std::size_t f, std::size_t width, std::size_t height);

// Upscale: the alpha bytes as floats, and the model's three planes at four
// times the size with the alpha resampled on its own.
std::vector<float> alpha_plane(const std::uint8_t* rgba, std::size_t width, std::size_t height);
std::vector<std::uint8_t> esrgan_output_to_rgba(const std::vector<float>& output, const std::uint8_t* rgba,
                                                std::size_t width, std::size_t height);

// Object removal in the model's fixed 512 × 512 frame.
inline constexpr std::size_t kLamaSide = 512;
struct LamaInputs {
  std::vector<float> image;  // 3 × 512 × 512, 0–1
  std::vector<float> mask;   // 512 × 512, 1 to fill
  std::size_t e = 0, f = 0;
  std::size_t marked = 0;    // mask bytes of 128 or more
};
LamaInputs lama_inputs(const std::uint8_t* rgba, const std::uint8_t* mask, std::size_t width, std::size_t height);
// The picture with only its marked pixels' colours replaced.
std::vector<std::uint8_t> lama_output_to_rgba(const std::vector<float>& output, const std::uint8_t* rgba,
                                              const std::uint8_t* mask, std::size_t width, std::size_t height,
                                              std::size_t e, std::size_t f);

// Smart selection: the encoder's 1024-pixel frame, the prompt and the mask.
inline constexpr std::size_t kSamSide = 1024;
inline constexpr std::size_t kMaxPoints = 32;
// The picture's size in the encoder's frame: the longer side becomes 1024.
std::pair<std::size_t, std::size_t> sam_frame_size(std::size_t width, std::size_t height);
// 3 × 1024 × 1024: over white, resampled, normalised, at the top-left; zeros elsewhere.
std::vector<float> sam_encoder_input(const std::uint8_t* rgba, std::size_t width, std::size_t height);

struct Point {
  float x = 0, y = 0;
  bool keep = true;
};
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct Prompt {
  std::vector<float> coordinates;  // two per label, in the encoder's frame
  std::vector<float> labels;       // 1 kept, 0 excluded, 2 and 3 the box, -1 the filler
};
std::variant<Prompt, CommandError> sam_prompt(const std::vector<Point>& points, const std::optional<Box>& box,
                                              std::size_t width, std::size_t height);
std::vector<std::uint8_t> mask_from_logits(const std::vector<float>& logits);

}  // namespace quillora_lib::ai::prep
