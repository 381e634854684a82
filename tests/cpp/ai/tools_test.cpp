// Outline, upscale and object removal: their frames, mirrored borders and
// what goes into and comes out of the model, on a stand-in runtime.
#include <gtest/gtest.h>

#include "support/ai_rig.hpp"

using namespace quillora_lib;
using namespace model_fixture;
using ai::AiModelKind;

namespace {

struct Rig : AiRig {
  ai::PictureRequest picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    return ai::PictureRequest{std::move(pixels), width, height, 1};
  }
  // Skips the 20-byte header and returns the pixel bytes. An error is recorded as a test failure
  // and gives an empty list, so the caller's comparison fails instead of std::get throwing.
  std::vector<std::uint8_t> frame_pixels(const std::variant<CommandReply, CommandError>& answer) {
    if (auto* e = std::get_if<CommandError>(&answer)) {
      ADD_FAILURE() << e->message;
      return {};
    }
    const auto& bytes = std::get<CommandReply>(answer).bytes;
    return std::vector<std::uint8_t>(bytes.begin() + 20, bytes.end());
  }
  ai::CancelFlag flag() { return std::make_shared<std::atomic<bool>>(false); }
};

}  // namespace

TEST(ToolFrames, MirroredBordersRepeatTheEdgeThenReflect) {
  std::vector<std::size_t> rows, columns;
  // The pattern repeats after twice the length, with the edge doubled: for 3 it runs 0, 1, 2, 2,
  // 1, 0 and starts again. For 511 in 410 the result is 2 * 410 - 1 - 511 = 308.
  for (std::size_t i = 0; i < 16; ++i) rows.push_back(ai::prep::mirrored(i, 3));
  for (std::size_t i = 0; i < 16; ++i) columns.push_back(ai::prep::mirrored(i, 5));
  EXPECT_EQ(rows, (std::vector<std::size_t>{0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1, 2, 2}));
  EXPECT_EQ(columns, (std::vector<std::size_t>{0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 4}));
  EXPECT_EQ(ai::prep::mirrored(410, 410), 409u);
  EXPECT_EQ(ai::prep::mirrored(511, 410), 308u);
}

TEST(ToolFrames, WorkingSizesOfOutlineAndRemoval) {
  struct Case {
    std::size_t width, height, e, f, pw, ph;
  };
  // e and f are the picture's working size, pw and ph that size rounded up to a multiple of 16.
  // For 3000 × 2000 the longer side drops to 1024, 2000 becomes 683, and 683 is padded to 688. A 5
  // × 3 picture is padded but not enlarged.
  for (const Case& c : std::vector<Case>{{5, 3, 5, 3, 16, 16}, {1000, 600, 1000, 600, 1008, 608},
                                         {3000, 2000, 1024, 683, 1024, 688}}) {
    std::vector<std::uint8_t> rgba(c.width * c.height * 4, 0);  // transparent: white to the model
    auto in = ai::prep::teed_input(rgba.data(), c.width, c.height);
    EXPECT_EQ((std::vector<std::size_t>{in.e, in.f, in.pw, in.ph}), (std::vector<std::size_t>{c.e, c.f, c.pw, c.ph}));
    EXPECT_EQ(in.values.size(), 3 * c.pw * c.ph);
    EXPECT_FLOAT_EQ(in.values[0], 255.0f - 104.007f);
  }
  std::vector<std::uint8_t> rgba(1000 * 800 * 4, 255), mask(1000 * 800, 0);
  // The longer side drops to 512, and 800 * 0.512 = 409.6 rounds to 410.
  auto lama = ai::prep::lama_inputs(rgba.data(), mask.data(), 1000, 800);
  EXPECT_EQ(lama.e, 512u);
  EXPECT_EQ(lama.f, 410u);
  EXPECT_EQ(lama.marked, 0u);
  std::vector<std::uint8_t> small(100 * 60 * 4, 255), small_mask(100 * 60, 200);
  // A picture that fits in 512 keeps its size. The count is 100 * 60 = 6000, without the border,
  // although the mirrored mask fills the frame to its last cell.
  auto kept = ai::prep::lama_inputs(small.data(), small_mask.data(), 100, 60);
  EXPECT_EQ(kept.e, 100u);
  EXPECT_EQ(kept.marked, 6000u);
  EXPECT_EQ(kept.mask[511 * 512 + 511], 1.0f);
}

TEST(ObjectRemoval, NothingMarkedAnswersThePictureWithoutAModel) {
  Rig rig;
  // Two RGBA pixels are followed by one mask byte each. A mask value of 127 is still unmarked, so
  // the picture comes back as it was.
  std::vector<std::uint8_t> body = {1, 2, 3, 4, 5, 6, 7, 8, 0, 127};
  auto answer = ai::remove_object_body(*rig.state, rig.env, rig.picture(2, 1, body), rig.flag());
  EXPECT_EQ(rig.frame_pixels(answer), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(rig.engine->sessions_opened, 0);
  EXPECT_TRUE(rig.log.take().empty());
}

TEST(ObjectRemoval, OnlyMarkedColoursChangeAndAlphaNever) {
  Rig rig;
  // 300 lies above the byte range, so it clamps to 255 wherever the model's colours are used.
  rig.engine->answer({onnx::Output{"output", {1, 3, 512, 512}, std::vector<float>(3 * 512 * 512, 300.0f), {}}});
  // Pixel 0 unmarked, pixel 1 marked and transparent.
  std::vector<std::uint8_t> body = {10, 20, 30, 40, 50, 60, 70, 0, 0, 255};
  // Pixel 0 keeps all four bytes. Pixel 1 takes the model's colours but keeps its alpha of 0.
  auto pixels = rig.frame_pixels(ai::remove_object_body(*rig.state, rig.env, rig.picture(2, 1, body), rig.flag()));
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{10, 20, 30, 40, 255, 255, 255, 0}));
  ASSERT_EQ(rig.engine->inputs_seen.size(), 1u);
  const auto& inputs = rig.engine->inputs_seen[0];
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].name, "image");
  EXPECT_EQ(inputs[1].name, "mask");
  EXPECT_EQ(inputs[1].shape, (onnx::Shape{1, 1, 512, 512}));
  // The marked pixel fills its corner of the frame; the unmarked one does not.
  EXPECT_EQ(rig.engine->values_seen[0][1][0], 0.0f);
  EXPECT_EQ(rig.engine->values_seen[0][1][1], 1.0f);
}

TEST(Upscale, EntersOverWhiteAndKeepsItsAlpha) {
  Rig rig;
  // One pixel becomes 4 × 4, so the model owes 3 * 4 * 4 = 48 values. Each is 2.0, above the 0–1
  // range, and clamps to 255.
  rig.engine->answer({onnx::Output{"output", {1, 3, 4, 4}, std::vector<float>(48, 2.0f), {}}});
  // Over white, green and blue become (255 - 128) / 255 = 127 / 255, while red stays 1. The alpha
  // of 128 skips the model and returns in the enlarged picture.
  std::vector<std::uint8_t> half_red = {255, 0, 0, 128};
  auto answer = ai::upscale_body(*rig.state, rig.env, rig.picture(1, 1, half_red), rig.flag());
  ASSERT_EQ(rig.engine->inputs_seen.size(), 1u);
  // Pink: red over white, 0–1.
  EXPECT_EQ(rig.engine->inputs_seen[0][0].shape, (onnx::Shape{1, 3, 1, 1}));
  const auto& pink = rig.engine->values_seen[0][0];
  ASSERT_EQ(pink.size(), 3u);
  EXPECT_FLOAT_EQ(pink[0], 1.0f);
  EXPECT_NEAR(pink[1], 127.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(pink[2], 127.0f / 255.0f, 1e-6f);
  auto pixels = rig.frame_pixels(answer);
  ASSERT_EQ(pixels.size(), 4u * 16u);
  EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)), (std::vector<std::uint8_t>{255, 255, 255, 128}));
  const auto& bytes = std::get<CommandReply>(answer).bytes;
  // These header bytes are three little-endian 32-bit numbers: width 4, height 4 and 4 bytes per
  // pixel.
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 16)),
            (std::vector<std::uint8_t>{4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(Upscale, OutputsOfTheWrongCountAreNamed) {
  Rig rig;
  rig.engine->answer({onnx::Output{"output", {1}, {1.0f}, {}}});
  auto answer = ai::upscale_body(*rig.state, rig.env, rig.picture(1, 1, {0, 0, 0, 255}), rig.flag());
  ASSERT_TRUE(std::holds_alternative<CommandError>(answer));
  EXPECT_EQ(std::get<CommandError>(answer).message, "output: 1 values, expected 48");
  // The count is checked after the run, so the log holds both the loading line and the run line
  // although the answer is an error.
  auto lines = rig.log.take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("[quillora] Sharpen small artwork ran in ", 0), 0u);
}

TEST(Outline, EdgesComeBackAtThePicturesSize) {
  Rig rig;
  // The 2 × 1 picture is padded to 16 × 16 for the model, and only its own two pixels return, one
  // byte each. NaN becomes 0, and 0.5 * 255 = 127.5 rounds to 128.
  std::vector<float> edges(16 * 16, 0.5f);
  edges[0] = std::numeric_limits<float>::quiet_NaN();
  rig.engine->answer({onnx::Output{"edges", {1, 1, 16, 16}, edges, {}}});
  auto answer = ai::outline_body(*rig.state, rig.env, rig.picture(2, 1, std::vector<std::uint8_t>(8, 255)), rig.flag());
  EXPECT_EQ(rig.frame_pixels(answer), (std::vector<std::uint8_t>{0, 128}));
  EXPECT_EQ(rig.engine->inputs_seen[0][0].name, "input");
  EXPECT_EQ(rig.engine->inputs_seen[0][0].shape, (onnx::Shape{1, 3, 16, 16}));
}
