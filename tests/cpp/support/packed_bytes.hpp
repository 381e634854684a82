#pragma once
// Brotli-packed bytes as the asset packer writes them, and a readable form of
// an unpacked answer, for the asset tests.
#include <brotli/encode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packed_bytes {

inline std::vector<std::uint8_t> brotli(const std::string& text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(), reinterpret_cast<const uint8_t*>(text.data()),
                        &size, out.data());
  out.resize(size);
  return out;
}

template <typename Bytes>
std::string text(const std::optional<Bytes>& b) {
  return b ? std::string(b->begin(), b->end()) : "<none>";
}

}  // namespace packed_bytes
