// The resampler, the model input and the mask of background removal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "subject/prep.hpp"

using namespace quillora_lib::subject::prep;

namespace {

// Weights are compared exactly, so use it only for values a float holds exactly, such as 0.25 or
// 0.5. The size check comes first because the loop indexes both lists.
void expect_taps(const std::vector<Tap>& got, const std::vector<Tap>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << i;
    EXPECT_EQ(got[i].weights, want[i].weights) << i;
  }
}

}  // namespace

TEST(Resampler, TapsShrinkByAreaAndEnlargeBetweenCentres) {
  expect_taps(taps(4, 2), {{{0.5f, 0.5f}, 0}, {{0.5f, 0.5f}, 2}});
  // Output centres fall at (i + 0.5) × 2/4 − 0.5, which is −0.25, 0.25, 0.75 and 1.25. The outer
  // two lie beyond the input centres and take the nearest pixel alone; the inner two blend both
  // pixels by distance.
  expect_taps(taps(2, 4), {{{1.0f}, 0}, {{0.75f, 0.25f}, 0}, {{0.25f, 0.75f}, 0}, {{1.0f}, 1}});
  for (const auto& t : taps(7, 7)) EXPECT_EQ(t.weights, std::vector<float>{1.0f});
  // Shrinking by a third: weights of a tap add up to one.
  for (const auto& t : taps(3000, 512)) {
    float sum = 0;
    for (float w : t.weights) sum += w;
    // Each output covers 3000/512, about 5.86 input pixels, so the weights are rounded and the sum
    // needs a tolerance.
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
  }
}

TEST(Resampler, SameSizeIsExactAndPlanesStayApart) {
  std::vector<float> planes(2 * 512 * 512);
  // The pattern repeats every 977 values, which does not divide evenly into rows of 512, so a
  // shifted row or column would show.
  for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<float>(i % 977) * 0.37f;
  EXPECT_EQ(resample_planes(planes, 2, 512, 512, 512, 512), planes);
  // 2 × 1 planes to 1 × 1: each averaged alone.
  EXPECT_EQ(resample_planes({1, 3, 10, 30}, 2, 2, 1, 1, 1), (std::vector<float>{2, 20}));
}

TEST(ModelInput, CompositesOverWhiteAndNormalises) {
  // One transparent pixel is white to the model; it fills the whole input.
  const std::uint8_t clear[4] = {10, 200, 30, 0};
  auto input = model_input(clear, 1, 1, 4);
  ASSERT_EQ(input.size(), 3u * 16u);
  // The three colours are stored one plane after another, 16 values each: indexes 0 and 16 start
  // red and green, and 47 ends blue. With alpha 0 the pixel's own colour must not count.
  EXPECT_FLOAT_EQ(input[0], (1.0f - 0.485f) / 0.229f);
  EXPECT_FLOAT_EQ(input[16], (1.0f - 0.456f) / 0.224f);
  EXPECT_FLOAT_EQ(input[47], (1.0f - 0.406f) / 0.225f);
  const std::uint8_t red[4] = {255, 0, 0, 255};
  auto r = model_input(red, 1, 1, 2);
  EXPECT_FLOAT_EQ(r[0], (1.0f - 0.485f) / 0.229f);
  // With side 2 a plane has 4 values, so index 4 is the first green one, and opaque red has no
  // green.
  EXPECT_FLOAT_EQ(r[4], (0.0f - 0.456f) / 0.224f);
}

TEST(Mask, FlatOutputsAreClampedAndOthersStretched) {
  // Equal values leave no range to stretch, so 0.7 is kept and becomes 178.5, rounded to 179.
  auto flat = mask_from_output(std::vector<float>(512 * 512, 0.7f), 512, 512, 512);
  EXPECT_EQ(flat.bytes, std::vector<std::uint8_t>(512 * 512, 179));
  EXPECT_FLOAT_EQ(flat.raw_min, 0.7f);
  EXPECT_FLOAT_EQ(flat.raw_max, 0.7f);

  auto high = mask_from_output(std::vector<float>(512 * 512, 3.0f), 512, 512, 512);
  EXPECT_EQ(high.bytes, std::vector<std::uint8_t>(512 * 512, 255));
  // The reported range is taken after clamping, so 3.0 shows as 1.0.
  EXPECT_EQ(high.raw_min, 1.0f);
  EXPECT_EQ(high.raw_max, 1.0f);

  // NaN and infinities count as 0; the rest is stretched to 0..255.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto stretched = mask_from_output({nan, 2.0f, inf, 4.0f}, 2, 2, 2);
  // Read as 0, 2, 0, 4, the range is 0 to 4, so 2 becomes 127.5 and rounds to 128. The reported
  // maximum is still clamped to 1.
  EXPECT_EQ(stretched.bytes, (std::vector<std::uint8_t>{0, 128, 0, 255}));
  EXPECT_EQ(stretched.raw_min, 0.0f);
  EXPECT_EQ(stretched.raw_max, 1.0f);

  auto one = mask_from_output(std::vector<float>(16, 0.5f), 4, 1, 1);
  EXPECT_EQ(encode_response(one).size(), 21u);
}
