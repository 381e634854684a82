// Serving the largest embedded asset: decompression on every request beside
// handing out the same bytes stored uncompressed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "assets/embedded.hpp"

using namespace quillora_lib::assets;

namespace {

// Picks the entry with the greatest recorded size, the first one on a tie. The result of
// max_element is dereferenced directly, so the embedded table must hold at least one entry.
const AssetEntry& largest() {
  const auto entries = embedded_assets().entries();
  return *std::max_element(entries.begin(), entries.end(),
                           [](const AssetEntry& a, const AssetEntry& b) { return a.size < b.size; });
}

void BM_ServeLargestAssetDecompressed(benchmark::State& state) {
  const AssetEntry& e = largest();
  std::size_t size = 0;
  for (auto _ : state) {
    auto served = embedded_assets().serve(e.key);
    size = served->bytes.size();
    benchmark::DoNotOptimize(served->bytes.data());
  }
  // The rate counts the bytes handed out, not the entry's recorded size; the label shows both, so
  // the ratio can be read beside the time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.SetLabel(std::string(e.key) + " " + std::to_string(e.size) + " -> " + std::to_string(size) + " bytes");
}
BENCHMARK(BM_ServeLargestAssetDecompressed)->Unit(benchmark::kMillisecond);

void BM_ReadLargestAssetUncompressed(benchmark::State& state) {
  const AssetEntry& e = largest();
  // Fetched once before the loop, so the timing holds just the allocation of a fresh buffer and
  // the copy into it.
  const Bytes plain = *embedded_assets().get(e.key);
  for (auto _ : state) {
    Bytes copy(plain.size());
    std::memcpy(copy.data(), plain.data(), plain.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_ReadLargestAssetUncompressed)->Unit(benchmark::kMillisecond);

}  // namespace
