// Reading a crop: the two models bound by position, the detector as an aid
// only, the slots and their locks, release — on a scripted engine, on tiny
// graphs through the real runtime, and with the shipped detector.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <future>
#include <thread>

#include "ocr_support.hpp"

using namespace quillora_lib;
using namespace ocr_support;

namespace {

// The real runtime library from the source tree's resources.
inline std::string real_library() { return std::string(QUILLORA_RESOURCES_DIR) + "/subject/libonnxruntime.so"; }

inline subject::Runtime::SetUp real_set_up(const std::string& library) {
  const Json runtime = {{subject::kPlatformKey,
                         {{"file", "libonnxruntime.so"},
                          {"sha256", model_files::sha256_hex(reinterpret_cast<const std::uint8_t*>(library.data()),
                                                             library.size())}}}};
  return [runtime](const std::string& subject_folder) {
    return subject::init_runtime(subject_folder, runtime, subject::kPlatformKey);
  };
}

std::pair<std::string, std::string> failure_of(const CommandReply& reply) {
  if (reply.ok()) return {"value", reply.json.dump()};
  return {reply.json.at("kind").get<std::string>(), reply.json.at("message").get<std::string>()};
}

}  // namespace

TEST(OcrReading, FeedsBothModelsByPositionWithTheSizesOfTheBox) {
  ScriptedRig rig;
  // A 1 × 1 crop: detector 32 × 32, nothing found, a 48 × 48 strip.
  CommandReply tiny = rig.read(1, 1, white_crop(1, 1));
  ASSERT_TRUE(tiny.ok()) << tiny.json.dump();
  EXPECT_EQ(tiny.json.at("text"), "Color 12");
  EXPECT_NEAR(tiny.json.at("confidence").get<float>(), spelled_confidence(), 1e-5);
  // 300 × 30, nothing reaching 0.3: the whole crop at W_r 480.
  ASSERT_TRUE(rig.read(300, 30, white_crop(300, 30)).ok());
  auto detections = rig.engine->runs_of("detector");
  auto recognitions = rig.engine->runs_of("recognizer");
  ASSERT_EQ(detections.size(), 2u);
  ASSERT_EQ(recognitions.size(), 2u);
  EXPECT_EQ(detections[0].shape, (onnx::Shape{1, 3, 32, 32}));
  EXPECT_EQ(recognitions[0].shape, (onnx::Shape{1, 3, 48, 48}));
  EXPECT_EQ(detections[1].shape, (onnx::Shape{1, 3, 32, 320}));
  EXPECT_EQ(recognitions[1].shape, (onnx::Shape{1, 3, 48, 480}));
  EXPECT_EQ(detections[0].input, "first");
  EXPECT_EQ(recognitions[0].input, "first");
  // Models load once and stay.
  EXPECT_EQ(rig.engine->opened["detector"], 1);
  EXPECT_EQ(rig.engine->opened["recognizer"], 1);

  // Ink found: the recognizer reads the box only. A 64 × 32 crop, black
  // from x 20 to 29 and y 10 to 19, a map marking the same pixels.
  Pixels crop = white_crop(64, 32);
  fill(crop, 64, 20, 10, 30, 20, 0);
  rig.engine->script("detector", [](const ModelRun& r) {
    std::vector<float> map(64 * 32, 0.0f);
    for (std::size_t y = 10; y < 20; ++y)
      for (std::size_t x = 20; x < 30; ++x) map[y * 64 + x] = 0.9f;
    return onnx::Result<onnx::Outputs>(answer({1, 1, 32, 64}, map));
  });
  ASSERT_TRUE(rig.read(64, 32, crop).ok());
  // Box (18, 8) of 14 × 14: a 48 × 48 strip, mostly black in the middle.
  const ModelRun strip = rig.engine->runs_of("recognizer").back();
  EXPECT_EQ(strip.shape, (onnx::Shape{1, 3, 48, 48}));
  EXPECT_FLOAT_EQ(strip.values[0], 1.0f);               // the two white pixels of margin
  EXPECT_FLOAT_EQ(strip.values[24 * 48 + 24], -1.0f);  // the ink
}

TEST(OcrReading, DetectorFailuresReadTheWholeCrop) {
  struct Case {
    const char* what;
    ScriptedEngine::Script detector;
  };
  const Case cases[] = {
      {"the run fails", [](const ModelRun&) { return onnx::Result<onnx::Outputs>(onnx::Failure{"broken"}); }},
      {"no output", [](const ModelRun&) { return onnx::Result<onnx::Outputs>(onnx::Outputs{}); }},
      {"a map of the wrong size",
       [](const ModelRun&) { return onnx::Result<onnx::Outputs>(answer({1, 1, 32, 32}, std::vector<float>(1024, 0.9f))); }},
      {"an unreadable output",
       [](const ModelRun&) {
         onnx::Outputs o = answer({1, 1, 32, 64}, {});
         o[0].error = "output is not 32-bit floats";
         return onnx::Result<onnx::Outputs>(o);
       }},
  };
  for (const auto& c : cases) {
    ScriptedRig rig;
    rig.engine->script("detector", c.detector);
    CommandReply reply = rig.read(60, 20, white_crop(60, 20));
    ASSERT_TRUE(reply.ok()) << c.what << ": " << reply.json.dump();
    EXPECT_EQ(reply.json.at("text"), "Color 12") << c.what;
    EXPECT_EQ(rig.engine->runs_of("recognizer").at(0).shape, (onnx::Shape{1, 3, 48, 144})) << c.what;
  }

  // A detector file that is missing or wrong, or a session that can't be
  // made, is no failure either; the next request tries to open it again.
  ScriptedRig rig;
  std::filesystem::remove(rig.models.folder.ai() + "/rapidocr-det-mobile.onnx");
  ASSERT_TRUE(rig.read(8, 8, white_crop(8, 8)).ok());
  rig.models.folder.put("ai", "rapidocr-det-mobile.onnx", "tampered");
  ASSERT_TRUE(rig.read(8, 8, white_crop(8, 8)).ok());
  EXPECT_EQ(rig.engine->opened["detector"], 0);
  rig.models.folder.put("ai", "rapidocr-det-mobile.onnx", "detector");
  ASSERT_TRUE(rig.read(8, 8, white_crop(8, 8)).ok());
  EXPECT_EQ(rig.engine->opened["detector"], 1);
}

TEST(OcrReading, RecognizerFailuresEndTheRequest) {
  auto with = [](onnx::Outputs outputs) {
    return [outputs](const ModelRun&) { return onnx::Result<onnx::Outputs>(outputs); };
  };
  onnx::Outputs unreadable = answer({1, 40, kClasses}, {});
  unreadable[0].error = "output out is not 32-bit floats";
  std::vector<float> nan_step = logits_spelling("ab");
  nan_step[kClasses + 5] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    ScriptedEngine::Script recognizer;
    std::pair<std::string, std::string> expected;
  };
  const Case cases[] = {
      {"the run fails", [](const ModelRun&) { return onnx::Result<onnx::Outputs>(onnx::Failure{"Got invalid dimensions"}); },
       {"failed", "Got invalid dimensions"}},
      {"no output", with({}), {"failed", "recognizer has no output"}},
      {"unreadable", with(unreadable), {"failed", "output out is not 32-bit floats"}},
      {"no dimensions", with(answer({}, {1.0f})), {"failed", "recognizer output has no dimensions"}},
      {"short", with(answer({1, 40, 97}, std::vector<float>(100))),
       {"failed", "recognizer answered 100 values, expected 3880 ([1, 40, 97])"}},
      {"no classes", with(answer({1, 0}, {})), {"failed", "recognizer answered 0 values, expected 1 ([1, 0])"}},
      {"zero classes", with(answer({0, 0, 0}, {})), {"failed", "recognizer answered no classes"}},
      {"a NaN", with(answer({1, 40, kClasses}, nan_step)),
       {"failed", "recognizer answered a score that is not a number"}},
  };
  for (const auto& c : cases) {
    ScriptedRig rig;
    rig.engine->script("recognizer", c.recognizer);
    EXPECT_EQ(failure_of(rig.read(8, 8, white_crop(8, 8))), c.expected) << c.what;
  }

  ScriptedRig missing;
  std::filesystem::remove(missing.models.folder.ai() + "/rapidocr-rec-en-mobile.onnx");
  EXPECT_EQ(failure_of(missing.read(8, 8, white_crop(8, 8))),
            std::make_pair(std::string("unavailable"), std::string("rapidocr-rec-en-mobile.onnx is missing")));
  ScriptedRig refused;
  struct Refusing : ScriptedEngine {
    onnx::Result<std::unique_ptr<onnx::Session>> open_session(const onnx::Bytes& model, int threads) override {
      if (std::string(model.begin(), model.end()) == "recognizer") return onnx::Failure{"Protobuf parsing failed."};
      return ScriptedEngine::open_session(model, threads);
    }
  };
  auto refusing = std::make_shared<Refusing>();
  refusing->script("detector", [](const ModelRun&) { return onnx::Result<onnx::Outputs>(onnx::Failure{"no map"}); });
  subject::Runtime runtime([refusing](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> {
    return refusing;
  });
  ocr::OcrState state(refused.models.manifest, runtime);
  EXPECT_EQ(failure_of(ocr::read_text_crop(state, refused.env, crop_request(8, 8, white_crop(8, 8)))),
            std::make_pair(std::string("unavailable"),
                           std::string("OCR model rapidocr-rec-en-mobile.onnx could not be opened: Protobuf parsing failed.")));
  EXPECT_FALSE(state.recognizer.open.has_value());

  subject::Runtime no_runtime([](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> {
    return CommandError(CommandError::Kind::Unavailable, "libonnxruntime.so is missing");
  });
  ocr::OcrState without(refused.models.manifest, no_runtime);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(failure_of(ocr::read_text_crop(without, refused.env, crop_request(8, 8, white_crop(8, 8)))),
              std::make_pair(std::string("unavailable"), std::string("libonnxruntime.so is missing")));
}

TEST(OcrReading, ARequestHoldsOneModelAtATime) {
  ScriptedRig rig;
  rig.engine->hold("recognizer");
  auto first = std::async(std::launch::async, [&] { return rig.read(8, 8, white_crop(8, 8)); });
  rig.engine->wait_for_runs("recognizer", 1);
  // The first request is inside recognition: the detector is free for the
  // second, which then waits for the recognizer.
  auto second = std::async(std::launch::async, [&] { return rig.read(8, 8, white_crop(8, 8)); });
  rig.engine->wait_for_runs("detector", 2);
  EXPECT_EQ(rig.engine->runs_of("recognizer").size(), 1u);
  // Release answers at once, though the recognizer is in use: it is dropped
  // when its run ends.
  ocr::release(rig.state);
  rig.engine->let_go("recognizer");
  EXPECT_TRUE(first.get().ok());
  EXPECT_TRUE(second.get().ok());
  EXPECT_FALSE(rig.state.detector.open.has_value());
  // The second request found the recognizer gone and loaded it again.
  EXPECT_EQ(rig.engine->opened["recognizer"], 2);
  EXPECT_EQ(rig.engine->opened["detector"], 1);
  ocr::release(rig.state);
  EXPECT_FALSE(rig.state.detector.open || rig.state.recognizer.open);
}

namespace {

// The tiny graphs on the real runtime: a detector answering a fixed 32 × 64
// map (ink at x 20–29, y 10–19) and a recognizer spelling "Color 12".
struct TinyGraphs {
  Models models;
  std::string library = file_text(real_library());
  subject::Runtime runtime{real_set_up(library)};
  ocr::OcrState state{models.manifest, runtime};
  model_fixture::Events events;
  model_fixture::Log log;
  subject::ModelEnvironment env = model_fixture::environment(models.folder, events, log);

  TinyGraphs() {
    models.folder.put("subject", "libonnxruntime.so", library);
    std::vector<float> map(32 * 64, 0.0f);
    for (std::size_t y = 10; y < 20; ++y)
      for (std::size_t x = 20; x < 30; ++x) map[y * 64 + x] = 0.9f;
    models.put_detector(tiny_onnx::encode(tiny_onnx::fixed_map("x", "sigmoid_0.tmp_0", 32, 64, map)));
    models.put_recognizer(
        tiny_onnx::encode(tiny_onnx::fixed_logits("x", "softmax_2.tmp_0", 40, kClasses, logits_spelling("Color 12"))));
  }
  CommandReply read(std::uint32_t w, std::uint32_t h) {
    return ocr::read_text_crop(state, env, crop_request(w, h, white_crop(w, h)));
  }
};

}  // namespace

TEST(OcrReading, TinyGraphsReadThroughTheRealRuntime) {
  TinyGraphs g;
  // 64 × 32 fits the map; 1 × 1 and 300 × 30 do not, so their detection
  // fails and the whole crop is read: all answer.
  for (auto [w, h] : {std::pair{64u, 32u}, std::pair{1u, 1u}, std::pair{300u, 30u}}) {
    CommandReply reply = g.read(w, h);
    ASSERT_TRUE(reply.ok()) << w << " x " << h << ": " << reply.json.dump();
    EXPECT_EQ(reply.json.at("text"), "Color 12");
    EXPECT_NEAR(reply.json.at("confidence").get<double>(), spelled_confidence(), 1e-6);
  }
  // The map's box, from the session bound by position.
  auto options = std::get<std::shared_ptr<onnx::RunOptions>>(
      std::get<onnx::Engine*>(g.runtime.ensure(g.models.folder.subject()))->new_run_options());
  const Pixels crop = white_crop(64, 32);
  EXPECT_EQ(ocr::detect(g.state, g.models.folders(), crop.data(), 64, 32, 2, *options), (ocr::Box{18, 8, 14, 14}));

  // Release empties both slots; the next request loads both again.
  ASSERT_TRUE(g.state.detector.open && g.state.recognizer.open);
  ocr::release(g.state);
  EXPECT_FALSE(g.state.detector.open || g.state.recognizer.open);
  ocr::release(g.state);  // nothing loaded: still fine
  ASSERT_TRUE(g.read(64, 32).ok());
  EXPECT_TRUE(g.state.detector.open && g.state.recognizer.open);

  // No detector: still an answer. No recognizer: "unavailable".
  ocr::release(g.state);
  std::filesystem::remove(g.models.folder.ai() + "/rapidocr-det-mobile.onnx");
  EXPECT_EQ(g.read(64, 32).json.at("text"), "Color 12");
  std::filesystem::remove(g.models.folder.ai() + "/rapidocr-rec-en-mobile.onnx");
  ocr::release(g.state);
  EXPECT_EQ(failure_of(g.read(64, 32)),
            std::make_pair(std::string("unavailable"), std::string("rapidocr-rec-en-mobile.onnx is missing")));
}

TEST(OcrReading, TheRealRuntimesMapCountsInkFromExactly03) {
  TinyGraphs g;
  auto options = std::get<std::shared_ptr<onnx::RunOptions>>(
      std::get<onnx::Engine*>(g.runtime.ensure(g.models.folder.subject()))->new_run_options());
  const Pixels crop = white_crop(64, 32);
  for (auto [value, box] : {std::pair{0.3f, ocr::Box{18, 8, 14, 14}}, std::pair{0.2999f, ocr::whole_crop(64, 32)}}) {
    std::vector<float> map(32 * 64, 0.1f);
    for (std::size_t y = 10; y < 20; ++y)
      for (std::size_t x = 20; x < 30; ++x) map[y * 64 + x] = value;
    g.models.put_detector(tiny_onnx::encode(tiny_onnx::fixed_map("input", "probabilities", 32, 64, map)));
    ocr::release(g.state);
    EXPECT_EQ(ocr::detect(g.state, g.models.folders(), crop.data(), 64, 32, 1, *options), box) << value;
  }
}

namespace {

// Black text drawn with DejaVu Sans at `pixels` high on a white crop; the
// ink's extent comes back in `ink` as x0, y0, x1, y1 (exclusive).
Pixels draw_text(const std::string& text, std::uint32_t w, std::uint32_t h, std::uint32_t left, std::uint32_t baseline,
                 std::uint32_t pixels, std::array<std::uint32_t, 4>& ink) {
  Pixels crop = white_crop(w, h);
  FT_Library library;
  FT_Face face;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, pixels);
  ink = {w, h, 0, 0};
  long pen = left;
  for (char c : text) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER)) continue;
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned row = 0; row < b.rows; ++row)
      for (unsigned col = 0; col < b.width; ++col) {
        const long x = pen + face->glyph->bitmap_left + col;
        const long y = static_cast<long>(baseline) - face->glyph->bitmap_top + row;
        const std::uint8_t cover = b.buffer[row * b.pitch + col];
        if (x < 0 || y < 0 || x >= static_cast<long>(w) || y >= static_cast<long>(h) || cover < 128) continue;
        fill(crop, w, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x + 1),
             static_cast<std::uint32_t>(y + 1), static_cast<std::uint8_t>(255 - cover));
        ink = {std::min(ink[0], std::uint32_t(x)), std::min(ink[1], std::uint32_t(y)),
               std::max(ink[2], std::uint32_t(x + 1)), std::max(ink[3], std::uint32_t(y + 1))};
      }
    pen += face->glyph->advance.x >> 6;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return crop;
}

}  // namespace

TEST(OcrReading, TheShippedDetectorBoxesDrawnText) {
  const std::string resources = QUILLORA_RESOURCES_DIR;
  const ocr::OcrManifest shipped = ocr::parse_manifest(std::string(model_files::compiled_manifest("ai")));
  subject::Runtime runtime(real_set_up(file_text(real_library())));
  ocr::OcrState state(shipped, runtime);
  const ocr::Folders folders{resources + "/subject", resources + "/ai"};
  auto engine = runtime.ensure(folders.subject);
  ASSERT_TRUE(std::holds_alternative<onnx::Engine*>(engine)) << std::get<CommandError>(engine).message;
  auto options = std::get<std::shared_ptr<onnx::RunOptions>>(std::get<onnx::Engine*>(engine)->new_run_options());

  std::array<std::uint32_t, 4> ink{};
  const Pixels crop = draw_text("Color 12", 600, 60, 180, 42, 28, ink);
  ASSERT_LT(ink[0], ink[2]);
  const ocr::Box box = ocr::detect(state, folders, crop.data(), 600, 60, 2, *options);
  ASSERT_TRUE(state.detector.open) << "the shipped detector did not open";
  // The box lies on the ink, give or take the few pixels by which the
  // detector's map shrinks or grows text, and leaves the rest of the crop.
  const auto near = [](std::uint32_t a, std::uint32_t b) { return (a > b ? a - b : b - a) <= 8; };
  EXPECT_TRUE(near(box.x0, ink[0]) && near(box.y0, ink[1]) && near(box.x0 + box.width, ink[2]) &&
               near(box.y0 + box.height, ink[3]))
      << "box " << box.x0 << "," << box.y0 << " " << box.width << " x " << box.height << "; ink " << ink[0] << ","
      << ink[1] << " to " << ink[2] << "," << ink[3];
  EXPECT_LT(box.width, 200u) << box.x0 << " " << box.width;

  // A blank crop has no box.
  const Pixels blank = white_crop(600, 60);
  EXPECT_EQ(ocr::detect(state, folders, blank.data(), 600, 60, 2, *options), ocr::whole_crop(600, 60));
}
