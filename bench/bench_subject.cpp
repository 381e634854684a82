// Background removal's preparation and mask on a 3000 × 3000 photo: the
// model input (over white, area-averaged to 512 × 512, normalised) and the
// mask (512 × 512 output interpolated back up). Figures are ms per call.
#include <benchmark/benchmark.h>

#include "subject/prep.hpp"

namespace {

using namespace quillora_lib::subject::prep;

void BM_ModelInput3000(benchmark::State& state) {
  std::vector<std::uint8_t> rgba(3000ull * 3000 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) benchmark::DoNotOptimize(model_input(rgba.data(), 3000, 3000, 512));
}
BENCHMARK(BM_ModelInput3000)->Unit(benchmark::kMillisecond);

void BM_MaskFromOutput3000(benchmark::State& state) {
  std::vector<float> out(512 * 512);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(i % 512) / 511.0f;
  for (auto _ : state) benchmark::DoNotOptimize(mask_from_output(out, 512, 3000, 3000));
}
BENCHMARK(BM_MaskFromOutput3000)->Unit(benchmark::kMillisecond);

}  // namespace
