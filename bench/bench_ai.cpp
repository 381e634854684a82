// The image tools' input preparation of a 3000 × 3000 picture (upscale: its
// largest, 512 × 512): smart selection's encoder frame, the outline's padded
// BGR planes, object removal's 512 frame and mask. Figures are ms per call.
#include <benchmark/benchmark.h>

#include "ai/prep.hpp"

namespace {

using namespace quillora_lib::ai::prep;

// Builds side × side RGBA pixels in which byte i is i * 31 modulo 256, so byte 9 holds 279 - 256 =
// 23. The alpha bytes vary as well (bytes 3 and 7 are 93 and 217), which gives the input partly
// transparent pixels instead of one flat opaque colour.
std::vector<std::uint8_t> picture(std::size_t side) {
  std::vector<std::uint8_t> rgba(side * side * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 31);
  return rgba;
}

void BM_SelectEncoderInput3000(benchmark::State& state) {
  // The picture is built before the loop, so its 36,000,000 bytes are filled once and stay out of
  // the timing.
  auto rgba = picture(3000);
  for (auto _ : state) benchmark::DoNotOptimize(sam_encoder_input(rgba.data(), 3000, 3000));
}
BENCHMARK(BM_SelectEncoderInput3000)->Unit(benchmark::kMillisecond);

void BM_OutlineInput3000(benchmark::State& state) {
  auto rgba = picture(3000);
  for (auto _ : state) benchmark::DoNotOptimize(teed_input(rgba.data(), 3000, 3000));
}
BENCHMARK(BM_OutlineInput3000)->Unit(benchmark::kMillisecond);

void BM_RemoveObjectInput3000(benchmark::State& state) {
  auto rgba = picture(3000);
  std::vector<std::uint8_t> mask(3000ull * 3000);
  // i % 3000 is the column, so the left half of each row is 255 and the right half 0; i = 4600 is
  // column 1600 and gets 0.
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = (i % 3000) < 1500 ? 255 : 0;
  for (auto _ : state) benchmark::DoNotOptimize(lama_inputs(rgba.data(), mask.data(), 3000, 3000));
}
BENCHMARK(BM_RemoveObjectInput3000)->Unit(benchmark::kMillisecond);

void BM_UpscaleInput512(benchmark::State& state) {
  auto rgba = picture(512);
  // One iteration makes both the colour planes and the alpha plane, so the figure is the sum of
  // the two.
  for (auto _ : state) {
    benchmark::DoNotOptimize(rgb_planes_over_white(rgba.data(), 512, 512));
    benchmark::DoNotOptimize(alpha_plane(rgba.data(), 512, 512));
  }
}
BENCHMARK(BM_UpscaleInput512)->Unit(benchmark::kMillisecond);

}  // namespace
