// The stand-in smart-selection graphs on the real runtime: prepare a picture,
// ask for a mask, and read back what is drawn on it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ai/ai.hpp"
#include "subject/runtime.hpp"
#include "support/model_fixture.hpp"
#include "support/tiny_onnx.hpp"

using namespace quillora_lib;
using namespace model_fixture;

namespace {

// A file that cannot be opened reads as empty text, which the caller's assertion catches.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Runs the whole path from model files to mask: the library and two small graphs go into a
// resource folder, a picture is prepared under an id, and a click on it must select the block and
// leave the background out.
TEST(SmartSelectGraphs, AClickOnADrawnSquareSelectsItOnTheRealRuntime) {
  ResourceFolder folder;
  const std::string library = read_all(std::string(QUILLORA_RESOURCES_DIR) + "/subject/libonnxruntime.so");
  ASSERT_FALSE(library.empty());
  // The digest comes from the bytes just read, so the manifest fits whichever library the
  // resources hold.
  const std::string lib_sha = model_files::sha256_hex(reinterpret_cast<const std::uint8_t*>(library.data()), library.size());
  folder.put("subject", "libonnxruntime.so", library);
  const Json runtime_manifest = Json{{"linux-x86_64", {{"file", "libonnxruntime.so"}, {"sha256", lib_sha}}}};
  subject::Runtime runtime([runtime_manifest](const std::string& subject_folder) {
    return subject::init_runtime(subject_folder, runtime_manifest, "linux-x86_64");
  });
  auto manifest = ai::models::parse_manifest(std::string(model_files::compiled_manifest("ai")));
  // These are references into the manifest, so the digests written below must be in place before
  // the state is built from it.
  auto& encoder = manifest.models[ai::models::index_of(ai::AiModelKind::SelectEncoder)];
  auto& decoder = manifest.models[ai::models::index_of(ai::AiModelKind::SelectDecoder)];
  encoder.sha256 = folder.put("ai", encoder.file, tiny_onnx::encode(tiny_onnx::select_encoder()));
  decoder.sha256 = folder.put("ai", decoder.file, tiny_onnx::encode(tiny_onnx::select_decoder()));
  ai::AiState state(manifest, runtime);
  Events events;
  Log log;
  auto env = environment(folder, events, log);

  // 128 × 64, white, with a dark red block at columns 32..63, rows 16..47.
  constexpr std::uint32_t w = 128, h = 64;
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 255);
  for (std::uint32_t y = 16; y < 48; ++y)
    for (std::uint32_t x = 32; x < 64; ++x) {
      // Four bytes per pixel, row by row: the block's first pixel, (32, 16), starts at (16 × 128 +
      // 32) × 4 = 8320. Alpha keeps its initial 255.
      std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
      p[0] = 150, p[1] = 20, p[2] = 20;
    }
  // The 7 is the picture's id, and the mask request below must repeat it.
  auto prepared = ai::select_prepare_body(state, env, ai::PictureRequest{rgba, w, h, 7}, std::make_shared<std::atomic<bool>>(false));
  ASSERT_TRUE(std::holds_alternative<CommandReply>(prepared)) << std::get<CommandError>(prepared).message;

  // One click in the middle of the block, at column 48 and row 32.
  auto answer = ai::select_mask(state, env, 7, {{48, 32, true}}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<CommandReply>(answer)) << std::get<CommandError>(answer).message;
  const auto& raw = std::get<CommandReply>(answer).bytes;
  // A "QLI1" frame: 20 header bytes, then one byte per pixel.
  ASSERT_EQ(raw.size(), 20u + w * h);
  // Pixel (48, 32) is byte 20 + 32 × 128 + 48 = 4164.
  auto at = [&](std::uint32_t x, std::uint32_t y) { return raw[20 + std::size_t(y) * w + x]; };
  EXPECT_EQ(at(48, 32), 255);
  // Near the block's corner, away from the click, so the mask must cover more than the clicked
  // spot.
  EXPECT_EQ(at(36, 20), 255);
  EXPECT_EQ(at(8, 8), 0);
  // On the clicked row but right of the block, where the picture is white.
  EXPECT_EQ(at(100, 32), 0);

  // A picture that was never prepared is "invalid".
  auto gone = ai::select_mask(state, env, 8, {{48, 32, true}}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<CommandError>(gone));
  EXPECT_EQ(std::get<CommandError>(gone).kind, CommandError::Kind::Invalid);
}
