#pragma once
// Preparing a photo for the background-removal model and turning the
// model's answer into a mask, with the separable resampler every image
// model's input and output goes through.
#include <cstdint>
#include <vector>

namespace quillora_lib::subject::prep {

// One destination sample: weights for consecutive source samples from `first`.
struct Tap {
  std::vector<float> weights;
  std::size_t first = 0;
};

// Linear interpolation between sample centres when enlarging or keeping the
// size, area averaging when shrinking. Both lengths at least 1.
std::vector<Tap> taps(std::size_t source_length, std::size_t destination_length);

// `data` holds `planes` row-major planes of width × height; the answer holds
// them at the destination size, plane after plane.
std::vector<float> resample_planes(const std::vector<float>& data, std::size_t planes, std::size_t width,
                                   std::size_t height, std::size_t to_width, std::size_t to_height);

// RGBA over white, resampled to side × side, normalised per channel: the
// [1, 3, side, side] tensor, R plane then G then B.
std::vector<float> model_input(const std::uint8_t* rgba, std::size_t width, std::size_t height, std::size_t side);

struct SubjectMask {
  std::vector<std::uint8_t> bytes;  // width × height, 0 background to 255 subject
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float raw_min = 0;
  float raw_max = 0;
};

// The side × side model output stretched to 0..1 (or clamped when flat),
// resampled to width × height and turned into bytes.
SubjectMask mask_from_output(const std::vector<float>& output, std::size_t side, std::uint32_t width,
                             std::uint32_t height);

// The "QLM1" frame: magic, width, height, rawMin, rawMax, then the mask.
std::vector<std::uint8_t> encode_response(const SubjectMask& mask);

// The answer frames' layout: four magic bytes, four little-endian 32-bit
// words, then the payload as it is.
std::vector<std::uint8_t> frame(const char (&magic)[5], const std::uint32_t (&words)[4], const std::uint8_t* payload,
                                std::size_t size);
std::uint32_t float_bits(float value);

}  // namespace quillora_lib::subject::prep
