#include "ai/prep.hpp"

#include "subject/prep.hpp"

namespace quillora_lib::ai::prep {

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                 const std::vector<std::uint8_t>& pixels, float score) {
  std::vector<std::uint8_t> out;
  out.reserve(20 + pixels.size());
  out.insert(out.end(), {'Q', 'L', 'I', '1'});
  subject::prep::put_u32(out, width);
  subject::prep::put_u32(out, height);
  subject::prep::put_u32(out, channels);
  subject::prep::put_f32(out, score);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

}  // namespace quillora_lib::ai::prep
