/*
 * Turns RGBA bytes into the float planes the models take, and model output back into bytes.
 * Preparation lays the picture over white, resamples it to a working size and fills the model's
 * frame by mirroring or with zeros. Outline and object removal hand out the working size e × f,
 * which the matching output function needs to cut the padding off. Smart selection uses
 * sam_frame_size for both picture and prompt, so points land on the right pixels.
 */
#include "ai/prep.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "subject/prep.hpp"

namespace quillora_lib::ai::prep {

namespace {

using subject::prep::resample_planes;

// Working size of a picture whose longer side above `limit` is brought down
// to it; smaller pictures are kept.
std::pair<std::size_t, std::size_t> fitted(std::size_t width, std::size_t height, std::size_t limit, bool shrink) {
  if (!shrink) return {width, height};
  // With `shrink` set, the longer side becomes `limit` whether it was larger or smaller. 2000 ×
  // 1000 with limit 1024 gives s = 0.512 and 1024 × 512; for 3000 × 1 the short side rounds to 0
  // and is raised to 1.
  const double s = static_cast<double>(limit) / static_cast<double>(std::max(width, height));
  auto side = [&](std::size_t v) {
    auto n = static_cast<std::size_t>(std::floor(static_cast<double>(v) * s + 0.5));
    return std::clamp<std::size_t>(n, 1, limit);
  };
  return {side(width), side(height)};
}

// With `top` 255, 0.5 becomes 127.5 and rounds to 128. NaN passes through std::clamp, so callers
// have to replace it first.
std::uint8_t to_byte(float v, float top) {
  return static_cast<std::uint8_t>(std::min(255.0f, std::round(std::clamp(v, 0.0f, 1.0f) * top)));
}

}  // namespace

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                 const std::vector<std::uint8_t>& pixels, float score) {
  return subject::prep::frame("QLI1", {width, height, channels, subject::prep::float_bits(score)}, pixels.data(),
                              pixels.size());
}

// Alpha 51 is 0.2, so a colour of 100 becomes 20 + 204 = 224, and a fully transparent pixel
// becomes 255 whatever its colour bytes hold.
std::vector<float> rgb_planes_over_white(const std::uint8_t* rgba, std::size_t width, std::size_t height) {
  const std::size_t n = width * height;
  std::vector<float> planes(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* px = rgba + 4 * i;
    const float alpha = static_cast<float>(px[3]) / 255.0f;
    for (std::size_t c = 0; c < 3; ++c) planes[c * n + i] = static_cast<float>(px[c]) * alpha + (1.0f - alpha) * 255.0f;
  }
  return planes;
}

// One period is 2 × length: with length 3, i = 4 gives r = 4 and then 5 - 4 = 1. `length` must be
// above 0 because of the modulo.
std::size_t mirrored(std::size_t i, std::size_t length) {
  std::size_t r = i % (2 * length);
  return r >= length ? 2 * length - 1 - r : r;
}

TeedInput teed_input(const std::uint8_t* rgba, std::size_t width, std::size_t height) {
  TeedInput in;
  std::tie(in.e, in.f) = fitted(width, height, 1024, std::max(width, height) > 1024);
  const auto planes = resample_planes(rgb_planes_over_white(rgba, width, height), 3, width, height, in.e, in.f);
  // Rounds up to the next multiple of 16, as outline() requires: 1000 becomes 16 × 63 = 1008, and
  // 1024 stays.
  in.pw = 16 * ((in.e + 15) / 16);
  in.ph = 16 * ((in.f + 15) / 16);
  static constexpr float mean[3] = {104.007f, 116.669f, 122.679f};  // B, G, R
  const std::size_t plane = in.pw * in.ph, working = in.e * in.f;
  in.values.resize(3 * plane);
  for (std::size_t c = 0; c < 3; ++c) {
    const float* source = planes.data() + (2 - c) * working;  // B from R's place, and so on
    for (std::size_t y = 0; y < in.ph; ++y) {
      const float* row = source + mirrored(y, in.f) * in.e;
      float* into = in.values.data() + c * plane + y * in.pw;
      for (std::size_t x = 0; x < in.pw; ++x) into[x] = row[mirrored(x, in.e)] - mean[c];
    }
  }
  return in;
}

// pw is the row stride of the model's answer; the mirrored border beyond e × f is dropped before
// resampling, so it cannot bleed into the picture's edge.
std::vector<std::uint8_t> edges_to_mask(const std::vector<float>& edges, std::size_t pw, std::size_t ph,
                                        std::size_t e, std::size_t f, std::size_t width, std::size_t height) {
  std::vector<float> cut(e * f);
  for (std::size_t y = 0; y < f && y < ph; ++y)
    for (std::size_t x = 0; x < e && x < pw; ++x) {
      float v = edges[y * pw + x];
      // Non-finite values become 0 here, before resampling can spread them to their neighbours.
      cut[y * e + x] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    }
  const auto resampled = resample_planes(cut, 1, e, f, width, height);
  std::vector<std::uint8_t> out(resampled.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = to_byte(resampled[i], 255.0f);
  return out;
}

std::vector<float> alpha_plane(const std::uint8_t* rgba, std::size_t width, std::size_t height) {
  std::vector<float> alpha(width * height);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<float>(rgba[4 * i + 3]);
  return alpha;
}

// Colour comes from the model's three planes and alpha from the original picture. Alpha is already
// on the 0–255 scale, so it is rounded directly instead of through to_byte.
std::vector<std::uint8_t> esrgan_output_to_rgba(const std::vector<float>& output, const std::uint8_t* rgba,
                                                std::size_t width, std::size_t height) {
  const std::size_t w4 = 4 * width, h4 = 4 * height, n = w4 * h4;
  const auto alpha = resample_planes(alpha_plane(rgba, width, height), 1, width, height, w4, h4);
  std::vector<std::uint8_t> out(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      float v = output[c * n + i];
      out[4 * i + c] = std::isfinite(v) ? to_byte(v, 255.0f) : 0;
    }
    out[4 * i + 3] = static_cast<std::uint8_t>(std::round(std::clamp(alpha[i], 0.0f, 255.0f)));
  }
  return out;
}

LamaInputs lama_inputs(const std::uint8_t* rgba, const std::uint8_t* mask, std::size_t width, std::size_t height) {
  LamaInputs in;
  // Only pictures above 512 on the longer side are reduced; a 300 × 200 one keeps its size and is
  // mirrored out to fill the frame.
  std::tie(in.e, in.f) = fitted(width, height, kLamaSide, std::max(width, height) >= kLamaSide + 1);
  const auto planes = resample_planes(rgb_planes_over_white(rgba, width, height), 3, width, height, in.e, in.f);
  const std::size_t frame = kLamaSide * kLamaSide, working = in.e * in.f;
  in.image.resize(3 * frame);
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t y = 0; y < kLamaSide; ++y) {
      const float* row = planes.data() + c * working + mirrored(y, in.f) * in.e;
      float* into = in.image.data() + c * frame + y * kLamaSide;
      for (std::size_t x = 0; x < kLamaSide; ++x) into[x] = row[mirrored(x, in.e)] / 255.0f;
    }
  std::vector<float> marks(width * height);
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (mask[i] >= 128) {
      marks[i] = 1.0f;
      ++in.marked;
    }
  const auto small = resample_planes(marks, 1, width, height, in.e, in.f);
  in.mask.resize(frame);
  for (std::size_t y = 0; y < kLamaSide; ++y)
    for (std::size_t x = 0; x < kLamaSide; ++x)
      in.mask[y * kLamaSide + x] = small[mirrored(y, in.f) * in.e + mirrored(x, in.e)] >= 0.5f ? 1.0f : 0.0f;
  return in;
}

// e and f must be those lama_inputs returned for this picture. The model's values are taken as
// 0–255 here, although its input was 0–1.
std::vector<std::uint8_t> lama_output_to_rgba(const std::vector<float>& output, const std::uint8_t* rgba,
                                              const std::uint8_t* mask, std::size_t width, std::size_t height,
                                              std::size_t e, std::size_t f) {
  const std::size_t frame = kLamaSide * kLamaSide;
  std::vector<float> cut(3 * e * f);
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t y = 0; y < f; ++y)
      for (std::size_t x = 0; x < e; ++x) cut[c * e * f + y * e + x] = output[c * frame + y * kLamaSide + x];
  const auto planes = resample_planes(cut, 3, e, f, width, height);
  const std::size_t n = width * height;
  // Starts from a copy of the original, so unmarked pixels, alpha and colours whose new value is
  // not finite keep their bytes.
  std::vector<std::uint8_t> out(rgba, rgba + 4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i] < 128) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      float v = planes[c * n + i];
      if (std::isfinite(v)) out[4 * i + c] = static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 255.0f)));
    }
  }
  return out;
}

std::pair<std::size_t, std::size_t> sam_frame_size(std::size_t width, std::size_t height) {
  // Passing true also enlarges: 512 × 256 becomes 1024 × 512.
  return fitted(width, height, kSamSide, true);
}

std::vector<float> sam_encoder_input(const std::uint8_t* rgba, std::size_t width, std::size_t height) {
  const auto [w, h] = sam_frame_size(width, height);
  const auto planes = resample_planes(rgb_planes_over_white(rgba, width, height), 3, width, height, w, h);
  static constexpr float mean[3] = {123.675f, 116.28f, 103.53f};
  static constexpr float deviation[3] = {58.395f, 57.12f, 57.375f};
  const std::size_t frame = kSamSide * kSamSide;
  // The zeros are final values that skip normalisation, so the unused area counts as the mean
  // colour and not as black.
  std::vector<float> out(3 * frame, 0.0f);
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x)
        out[c * frame + y * kSamSide + x] = (planes[c * w * h + y * w + x] - mean[c]) / deviation[c];
  return out;
}

std::variant<Prompt, CommandError> sam_prompt(const std::vector<Point>& points, const std::optional<Box>& box,
                                              std::size_t width, std::size_t height) {
  auto invalid = [](const char* text) { return CommandError(CommandError::Kind::Invalid, text); };
  if (points.empty() && !box) return invalid("give at least one point or a box");
  if (points.size() > kMaxPoints) return invalid("too many points");
  const auto [w, h] = sam_frame_size(width, height);
  // The two scales can differ because each side is rounded on its own: 2000 × 1001 becomes 1024 ×
  // 513, so sx is 0.512 and sy about 0.5125.
  const float sx = static_cast<float>(w) / static_cast<float>(width);
  const float sy = static_cast<float>(h) / static_cast<float>(height);
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  Prompt prompt;
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return invalid("point is not a number");
    // Points outside the picture are pulled to its edge before scaling: x = 2500 in a picture 2000
    // wide becomes 2000 and then 1024.
    prompt.coordinates.push_back(std::min(std::max(p.x, 0.0f), fw) * sx);
    prompt.coordinates.push_back(std::min(std::max(p.y, 0.0f), fh) * sy);
    prompt.labels.push_back(p.keep ? 1.0f : 0.0f);
  }
  if (box) {
    for (float v : {box->x0, box->y0, box->x1, box->y1})
      if (!std::isfinite(v)) return invalid("box is not a number");
    // The corners may come in any order; once sorted, they must lie at least one picture pixel
    // apart each way.
    float left = std::min(box->x0, box->x1), right = std::max(box->x0, box->x1);
    float top = std::min(box->y0, box->y1), bottom = std::max(box->y0, box->y1);
    if (right - left < 1.0f || bottom - top < 1.0f) return invalid("box is empty");
    left = std::clamp(left, 0.0f, fw);
    right = std::clamp(right, 0.0f, fw);
    top = std::clamp(top, 0.0f, fh);
    bottom = std::clamp(bottom, 0.0f, fh);
    prompt.coordinates.insert(prompt.coordinates.end(), {left * sx, top * sy, right * sx, bottom * sy});
    prompt.labels.insert(prompt.labels.end(), {2.0f, 3.0f});
  } else {
    // Without a box one filler point ends the prompt, so 2 points give 3 labels and 6 coordinates.
    prompt.coordinates.insert(prompt.coordinates.end(), {0.0f, 0.0f});
    prompt.labels.push_back(-1.0f);
  }
  return prompt;
}

// A logit above 0 means a probability above one half, so the cut needs no sigmoid; exactly 0
// counts as outside.
std::vector<std::uint8_t> mask_from_logits(const std::vector<float>& logits) {
  std::vector<std::uint8_t> out(logits.size());
  for (std::size_t i = 0; i < logits.size(); ++i) out[i] = logits[i] > 0.0f ? 255 : 0;  // NaN compares false
  return out;
}

}  // namespace quillora_lib::ai::prep
