/*
 * Turns RGBA pixels into the model's normalised input tensor and its output into a byte mask
 * framed for the caller. Both directions go through the same two-pass resampler, which works from
 * weights computed once per axis. Pictures are flattened and scaled to 0..1 before resampling and
 * normalised after it; outputs are stretched before resampling and rounded to bytes last.
 */
#include "subject/prep.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillora_lib::subject::prep {

// Both branches place sample i over the span i to i + 1, so the edges of source and destination
// line up. At equal lengths every sample gets a single weight of 1, which makes the pass a plain
// copy.
std::vector<Tap> taps(std::size_t source_length, std::size_t destination_length) {
  const double length = static_cast<double>(source_length);
  const double scale = length / static_cast<double>(destination_length);
  std::vector<Tap> out(destination_length);
  if (destination_length >= source_length) {
    for (std::size_t i = 0; i < destination_length; ++i) {
      // From 2 samples to 4 the scale is 0.5: i = 1 gives x = 0.25, so weights 0.75 and 0.25 from
      // sample 0. i = 0 gives -0.25, clamped to 0, and i = 3 gives 1.25, clamped to 1; both take
      // one sample whole.
      double x = (static_cast<double>(i) + 0.5) * scale - 0.5;
      x = std::clamp(x, 0.0, length - 1.0);
      double m = std::floor(x);
      double f = x - m;
      auto first = static_cast<std::size_t>(m);
      // 2^-150: the fraction would vanish as a 32-bit float.
      if (first + 1 < source_length && f > 0x1p-150) {
        float f32 = static_cast<float>(f);
        out[i] = Tap{{1.0f - f32, f32}, first};
      } else {
        out[i] = Tap{{1.0f}, first};
      }
    }
    return out;
  }
  for (std::size_t i = 0; i < destination_length; ++i) {
    // Sample i averages the source span a to b. From 3 samples to 2 the scale is 1.5: i = 0 covers
    // 0 to 1.5, with weights 2/3 and 1/3; i = 1 covers 1.5 to 3, with 1/3 and 2/3.
    double a = static_cast<double>(i) * scale;
    double b = static_cast<double>(i + 1) * scale;
    auto lo = static_cast<std::size_t>(std::floor(a));
    // Rounding in b must not lead past the last source sample, nor leave a tap with no weights.
    std::size_t hi = std::min(static_cast<std::size_t>(std::ceil(b)), source_length);
    hi = std::max(hi, lo + 1);
    Tap tap{{}, lo};
    tap.weights.reserve(hi - lo);
    for (std::size_t j = lo; j < hi; ++j) {
      double covered = std::min(b, static_cast<double>(j + 1)) - std::max(a, static_cast<double>(j));
      tap.weights.push_back(static_cast<float>(std::max(covered, 0.0) / scale));
    }
    out[i] = std::move(tap);
  }
  return out;
}

// Resamples each row into a to_width × height buffer, then blends whole rows of that buffer
// downwards. The buffer is shared by the planes, as each one overwrites it in full.
std::vector<float> resample_planes(const std::vector<float>& data, std::size_t planes, std::size_t width,
                                   std::size_t height, std::size_t to_width, std::size_t to_height) {
  const auto across = taps(width, to_width);
  const auto down = taps(height, to_height);
  std::vector<float> out(planes * to_width * to_height);
  std::vector<float> temporary(to_width * height);
  for (std::size_t p = 0; p < planes; ++p) {
    const float* source = data.data() + p * width * height;
    for (std::size_t y = 0; y < height; ++y) {
      const float* row = source + y * width;
      float* into = temporary.data() + y * to_width;
      for (std::size_t x = 0; x < to_width; ++x) {
        const Tap& tap = across[x];
        float sum = 0.0f;
        for (std::size_t k = 0; k < tap.weights.size(); ++k) sum += row[tap.first + k] * tap.weights[k];
        into[x] = sum;
      }
    }
    float* plane = out.data() + p * to_width * to_height;
    for (std::size_t y = 0; y < to_height; ++y) {
      const Tap& tap = down[y];
      float* into = plane + y * to_width;
      std::fill(into, into + to_width, 0.0f);
      // Ascending k for every column, so each sum adds in the same order.
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const float* row = temporary.data() + (tap.first + k) * to_width;
        const float w = tap.weights[k];
        for (std::size_t x = 0; x < to_width; ++x) into[x] += row[x] * w;
      }
    }
  }
  return out;
}

std::vector<float> model_input(const std::uint8_t* rgba, std::size_t width, std::size_t height, std::size_t side) {
  const std::size_t n = width * height;
  std::vector<float> planes(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* px = rgba + 4 * i;
    float alpha = static_cast<float>(px[3]) / 255.0f;
    // Blends over white: a fully transparent pixel becomes 1 whatever its colour, and black at
    // alpha 128 becomes about 0.498.
    for (std::size_t c = 0; c < 3; ++c)
      planes[c * n + i] = (static_cast<float>(px[c]) / 255.0f) * alpha + (1.0f - alpha);
  }
  std::vector<float> out = resample_planes(planes, 3, width, height, side, side);
  static constexpr float mean[3] = {0.485f, 0.456f, 0.406f};
  static constexpr float deviation[3] = {0.229f, 0.224f, 0.225f};
  const std::size_t plane = side * side;
  // White in the first plane, for example, becomes (1 - 0.485) / 0.229, about 2.249.
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < plane; ++i) out[c * plane + i] = (out[c * plane + i] - mean[c]) / deviation[c];
  return out;
}

// `output` must hold at least side × side values, since the copy below doesn't check; Model::run
// answers exactly that many.
SubjectMask mask_from_output(const std::vector<float>& output, std::size_t side, std::uint32_t width,
                             std::uint32_t height) {
  std::vector<float> values(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(side * side));
  // A single NaN or infinity would spoil the minimum, the maximum and the stretch of every other
  // value.
  for (float& v : values)
    if (!std::isfinite(v)) v = 0.0f;
  float lo = values.empty() ? 0.0f : values[0];
  float hi = lo;
  for (float v : values) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const float range = hi - lo;
  // With outputs from -1 to 3, a value of 1 becomes (1 + 1) / 4 = 0.5. A nearly flat output is
  // only clamped, as dividing by a tiny range would blow noise up to full contrast.
  if (range > 0.000001f) {
    for (float& v : values) v = (v - lo) / range;
  } else {
    for (float& v : values) v = std::clamp(v, 0.0f, 1.0f);
  }
  std::vector<float> resampled = resample_planes(values, 1, side, side, width, height);
  SubjectMask mask;
  mask.bytes.resize(resampled.size());
  for (std::size_t i = 0; i < resampled.size(); ++i) {
    // With 0 as the first argument, std::max turns a NaN into 0, which can still arise if the
    // range overflows to infinity. A value of 0.5 gives 127.5 and rounds up to 128.
    float u = std::min(1.0f, std::max(0.0f, resampled[i])) * 255.0f;
    mask.bytes[i] = static_cast<std::uint8_t>(std::clamp(std::round(u), 0.0f, 255.0f));
  }
  mask.width = width;
  mask.height = height;
  // The extremes from before the stretch, with non-finite values counted as 0, so the caller can
  // tell a weak answer from a strong one.
  mask.raw_min = std::clamp(lo, 0.0f, 1.0f);
  mask.raw_max = std::clamp(hi, 0.0f, 1.0f);
  return mask;
}

// Copying the bytes is the defined way to get at a float's bits; 1.0f gives 0x3F800000.
std::uint32_t float_bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The header takes 4 + 4 × 4 = 20 bytes; the terminating zero of `magic` is not copied. Shifting
// makes the words little-endian on any machine: 640 is written as 80 02 00 00.
std::vector<std::uint8_t> frame(const char (&magic)[5], const std::uint32_t (&words)[4], const std::uint8_t* payload,
                                std::size_t size) {
  std::vector<std::uint8_t> out(20 + size);
  std::memcpy(out.data(), magic, 4);
  for (std::size_t w = 0; w < 4; ++w)
    for (std::size_t i = 0; i < 4; ++i) out[4 + 4 * w + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
  // An empty payload may have a null pointer, which memcpy must not be given even for zero bytes.
  if (size) std::memcpy(out.data() + 20, payload, size);
  return out;
}

std::vector<std::uint8_t> encode_response(const SubjectMask& mask) {
  return frame("QLM1", {mask.width, mask.height, float_bits(mask.raw_min), float_bits(mask.raw_max)},
               mask.bytes.data(), mask.bytes.size());
}

}  // namespace quillora_lib::subject::prep
