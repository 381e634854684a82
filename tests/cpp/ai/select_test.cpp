// Smart selection: the encoder's frame, the prompt, the kept picture and
// the mask request, on a stand-in runtime.
#include <gtest/gtest.h>

#include <cmath>

#include "support/ai_rig.hpp"

using namespace quillora_lib;
using namespace model_fixture;
using ai::AiModelKind;
using ai::prep::Box;
using ai::prep::Point;

namespace {

// An accepted prompt gives an empty string, so a comparison with "" checks that the input was
// taken without unpacking the prompt.
std::string refusal(const std::variant<ai::prep::Prompt, CommandError>& r) {
  if (auto* e = std::get_if<CommandError>(&r)) return e->message;
  return "";
}

struct Rig : AiRig {
  // Sets a canned embedding whose 256 × 64 × 64 floats match its declared shape, then prepares an
  // opaque white picture under the given job number. Masks are later asked for by that number.
  std::variant<CommandReply, CommandError> prepare(std::uint32_t job, std::uint32_t width, std::uint32_t height) {
    engine->answer({onnx::Output{"image_embeddings", {1, 256, 64, 64}, std::vector<float>(256 * 64 * 64, 0.1f), {}}});
    ai::PictureRequest picture{std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255), width, height, job};
    return ai::select_prepare_body(*state, env, std::move(picture), std::make_shared<std::atomic<bool>>(false));
  }
};

}  // namespace

TEST(SmartSelect, TheEncoderFrameKeepsTheLongerSideAt1024) {
  // 1024 / 3000 scales 1500 to 512. The 100 × 50 picture is enlarged by 10.24 to the same frame,
  // so small pictures are scaled up too.
  EXPECT_EQ(ai::prep::sam_frame_size(3000, 1500), (std::pair<std::size_t, std::size_t>{1024, 512}));
  EXPECT_EQ(ai::prep::sam_frame_size(100, 50), (std::pair<std::size_t, std::size_t>{1024, 512}));
  std::vector<std::uint8_t> white(100 * 50 * 4, 255);
  auto input = ai::prep::sam_encoder_input(white.data(), 100, 50);
  ASSERT_EQ(input.size(), 3u * 1024 * 1024);
  // White in the first channel normalises to about 2.249. Index 511 * 1024 + 1023 is the end of
  // the picture's last row, so the picture fills the full width down to row 511.
  EXPECT_FLOAT_EQ(input[0], (255.0f - 123.675f) / 58.395f);
  EXPECT_FLOAT_EQ(input[511 * 1024 + 1023], (255.0f - 123.675f) / 58.395f);
  EXPECT_EQ(input[512 * 1024], 0.0f);  // below the picture: zero fill
}

TEST(SmartSelect, PromptsClampScaleAndLabel) {
  // The scale is 1024 / 200 = 5.12. The x of -5 clamps to 0, and the y of 20 becomes 102.4.
  // Without a box, a padding point at 0, 0 with label -1 is appended.
  auto p = std::get<ai::prep::Prompt>(ai::prep::sam_prompt({{-5, 20, true}, {100, 50, false}}, std::nullopt, 200, 100));
  EXPECT_EQ(p.coordinates, (std::vector<float>{0, 20 * 5.12f, 100 * 5.12f, 50 * 5.12f, 0, 0}));
  EXPECT_EQ(p.labels, (std::vector<float>{1, 0, -1}));

  // Corners given in reverse order are sorted first. They take labels 2 and 3, and no padding
  // point follows a box.
  auto boxed = std::get<ai::prep::Prompt>(ai::prep::sam_prompt({}, Box{50, 60, 10, 20}, 200, 100));
  auto same = std::get<ai::prep::Prompt>(ai::prep::sam_prompt({}, Box{10, 20, 50, 60}, 200, 100));
  EXPECT_EQ(boxed.coordinates, same.coordinates);
  EXPECT_EQ(boxed.labels, (std::vector<float>{2, 3}));

  const float nan = std::nanf("");
  EXPECT_EQ(refusal(ai::prep::sam_prompt({}, std::nullopt, 10, 10)), "give at least one point or a box");
  EXPECT_EQ(refusal(ai::prep::sam_prompt(std::vector<Point>(33), std::nullopt, 10, 10)), "too many points");
  EXPECT_EQ(refusal(ai::prep::sam_prompt(std::vector<Point>(32), std::nullopt, 10, 10)), "");
  EXPECT_EQ(refusal(ai::prep::sam_prompt({{nan, 1, true}}, std::nullopt, 10, 10)), "point is not a number");
  EXPECT_EQ(refusal(ai::prep::sam_prompt({}, Box{0, 0, INFINITY, 4}, 10, 10)), "box is not a number");
  // The box is only 0.5 wide, which counts as empty although its edges are in order.
  EXPECT_EQ(refusal(ai::prep::sam_prompt({}, Box{1, 1, 1.5f, 9}, 10, 10)), "box is empty");
}

TEST(SmartSelect, MasksComeFromThePreparedPictureOnly) {
  Rig rig;
  // Preparing job 5 replaces job 4, so the older number is refused even though its preparation
  // succeeded.
  ASSERT_TRUE(std::holds_alternative<CommandReply>(rig.prepare(4, 3, 2)));
  ASSERT_TRUE(std::holds_alternative<CommandReply>(rig.prepare(5, 3, 2)));
  auto stale = ai::select_mask(*rig.state, rig.env, 4, {{1, 1, true}}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<CommandError>(stale));
  EXPECT_EQ(std::get<CommandError>(stale).message, "that picture is not prepared");

  // Only values above zero become 255. NaN and exactly 0 stay unmarked, so the six values give
  // 255, 0, 0, 0, 255, 0 after the 20-byte header.
  rig.engine->answer({onnx::Output{"masks", {1, 1, 2, 3}, {1, -1, std::nanf(""), 0, 2, -3}, {}},
                      onnx::Output{"iou_predictions", {1, 1}, {0.75f}, {}}});
  auto answer = ai::select_mask(*rig.state, rig.env, 5, {}, Box{0, 0, 2, 2});
  ASSERT_TRUE(std::holds_alternative<CommandReply>(answer));
  const auto& bytes = std::get<CommandReply>(answer).bytes;
  ASSERT_EQ(bytes.size(), 26u);
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(bytes[8], 2);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 20, bytes.end()), (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0}));
  // The last run seen is the mask run, after the two encoder runs. A box alone gives two
  // coordinate pairs, hence the shape 1, 2, 2, and the original size goes in as height, then
  // width.
  const auto& inputs = rig.engine->inputs_seen.back();
  ASSERT_EQ(inputs.size(), 6u);
  EXPECT_EQ(inputs[0].name, "image_embeddings");
  EXPECT_EQ(inputs[1].shape, (onnx::Shape{1, 2, 2}));
  EXPECT_EQ(inputs[5].name, "orig_im_size");
  EXPECT_EQ(rig.engine->values_seen.back()[5], (std::vector<float>{2, 3}));

  ai::release(*rig.state);
  auto released = ai::select_mask(*rig.state, rig.env, 5, {{1, 1, true}}, std::nullopt);
  EXPECT_EQ(std::get<CommandError>(released).message, "that picture is not prepared");
}

TEST(SmartSelect, MaskArgumentsAreReadStrictly) {
  CommandRequest r;
  r.name = "ai_select_mask";
  // A point may be an object, whose unknown keys are ignored, or an array of x, y and keep. A null
  // rect means no box.
  r.args = Json::parse(R"({"picture": 3, "points": [{"x": 1, "y": 2.5, "keep": false, "extra": 1}, [4, 5, true]], "rect": null})");
  auto a = ai::read_select_mask(r);
  EXPECT_EQ(a.picture, 3u);
  ASSERT_EQ(a.points.size(), 2u);
  EXPECT_FALSE(a.points[0].keep);
  EXPECT_EQ(a.points[1].y, 5.0f);
  EXPECT_FALSE(a.box);
  // The keep flag is required in both forms, a rect needs its fourth number, points must be a
  // list, and a number in quotes is not converted.
  for (const char* bad : {R"({"picture": 3, "points": [[1, 2]]})", R"({"picture": 3, "points": [{"x": 1, "y": 2}]})",
                          R"({"picture": 3, "points": [], "rect": [1, 2, 3]})", R"({"picture": 3, "points": {}})",
                          R"({"picture": 3, "points": [["1", 2, true]]})"}) {
    r.args = Json::parse(bad);
    EXPECT_THROW(ai::read_select_mask(r), ArgumentError) << bad;
  }
}
