// The pure steps of text recognition: the detector's padded input, the box
// of ink, the recognizer's strip, the output's shape and CTC decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ocr/ctc.hpp"
#include "ocr/tensors.hpp"
#include "ocr_support.hpp"

using namespace quillora_lib;
using namespace quillora_lib::ocr;
using ocr_support::class_of;

TEST(OcrTensors, TheDetectorSeesTheCropPaddedWithWhiteToMultiplesOf32) {
  EXPECT_EQ(padded_side(1), 32u);
  EXPECT_EQ(padded_side(32), 32u);
  EXPECT_EQ(padded_side(33), 64u);
  EXPECT_EQ(padded_side(3000), 3008u);

  // A 1 × 1 crop of (0, 128, 255): one pixel of picture, the rest padding.
  const std::vector<std::uint8_t> pixel = {0, 128, 255, 9};
  const auto input = detector_input(pixel.data(), 1, 1);
  ASSERT_EQ(input.size(), 3u * 32 * 32);
  const std::size_t plane = 32 * 32;
  EXPECT_FLOAT_EQ(input[0], (0.0f - 0.485f) / 0.229f);
  EXPECT_FLOAT_EQ(input[plane], (128.0f / 255.0f - 0.456f) / 0.224f);
  EXPECT_FLOAT_EQ(input[2 * plane], (1.0f - 0.406f) / 0.225f);
  const float white[3] = {2.2489083f, 2.4285715f, 2.6400001f};
  for (int c = 0; c < 3; ++c)
    for (std::size_t i : {std::size_t{1}, std::size_t{32}, plane - 1}) EXPECT_FLOAT_EQ(input[c * plane + i], white[c]);
}

TEST(OcrTensors, TheBoxOfInkReachesTwoPixelsPastItAndStaysInsideTheCrop) {
  struct Case {
    const char* what;
    std::uint32_t w, h;
    std::vector<std::pair<std::size_t, std::size_t>> ink;  // (x, y) of the padded map
    float value;
    Box box;
  };
  const Case cases[] = {
      {"nothing reaches 0.3: the whole crop", 300, 30, {}, 0.0f, {0, 0, 300, 30}},
      {"0.3 exactly counts", 100, 40, {{10, 5}, {20, 9}}, 0.3f, {8, 3, 15, 9}},
      {"0.2999 does not", 100, 40, {{10, 5}, {20, 9}}, 0.2999f, {0, 0, 100, 40}},
      {"ink at the top left corner", 50, 20, {{0, 0}, {1, 1}}, 0.9f, {0, 0, 4, 4}},
      {"ink touching the right edge", 40, 20, {{35, 5}, {39, 6}}, 0.9f, {33, 3, 7, 6}},
      {"ink only in the padding", 40, 20, {{50, 25}}, 0.9f, {39, 19, 1, 1}},
  };
  for (const auto& c : cases) {
    const std::size_t pw = padded_side(c.w), ph = padded_side(c.h);
    std::vector<float> map(pw * ph, 0.1f);
    for (auto [x, y] : c.ink) map[y * pw + x] = c.value;
    EXPECT_EQ(ink_box(map, c.w, c.h), c.box) << c.what;
  }
}

TEST(OcrTensors, TheStripIs48HighAndKeepsTheBoxAspect) {
  struct Case {
    std::uint32_t bw, bh;
    std::uint64_t width;
  };
  const Case cases[] = {{1, 1, 48}, {300, 30, 480}, {10, 100, 8}, {17, 96, 9},   // 8.5 rounds away from zero
                        {3, 32, 8}, {3000, 1, 144000}, {1, 3000, 8}, {160, 48, 160}};
  for (const auto& c : cases) EXPECT_EQ(strip_width(c.bw, c.bh), c.width) << c.bw << " x " << c.bh;

  // A 4 × 2 crop, black in its last column, read from the box at (2, 0) of
  // 2 × 2: sampled at pixel centres and truncated, the white column fills
  // the strip up to x 35 and the black one from x 36.
  std::vector<std::uint8_t> rgba(4 * 2 * 4, 255);
  for (std::uint32_t y = 0; y < 2; ++y) rgba[(y * 4 + 3) * 4] = rgba[(y * 4 + 3) * 4 + 1] = rgba[(y * 4 + 3) * 4 + 2] = 0;
  const auto strip = recognizer_input(rgba.data(), 4, {2, 0, 2, 2}, 48);
  ASSERT_EQ(strip.size(), 3u * 48 * 48);
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t y : {0, 47}) {
      EXPECT_FLOAT_EQ(strip[c * 48 * 48 + y * 48 + 0], 1.0f);
      EXPECT_FLOAT_EQ(strip[c * 48 * 48 + y * 48 + 35], 1.0f);
      EXPECT_FLOAT_EQ(strip[c * 48 * 48 + y * 48 + 36], -1.0f);
      EXPECT_FLOAT_EQ(strip[c * 48 * 48 + y * 48 + 47], -1.0f);
    }
}

TEST(OcrDecoding, TheCharacterListIsTheRecognizersDictionary) {
  const auto& list = characters();
  ASSERT_EQ(list.size(), 95u);
  EXPECT_EQ(list[0], "0");
  EXPECT_EQ(list[17], "A");
  EXPECT_EQ(list[78], "~");
  EXPECT_EQ(list[79], "!");
  EXPECT_EQ(list[93], "/");
  EXPECT_EQ(list[94], " ");
  for (const auto& c : list) EXPECT_EQ(c.size(), 1u);
}

TEST(OcrDecoding, TheShapeGivesStepsAndClassesOrSaysWhatDoesNotFit) {
  struct Case {
    std::vector<std::int64_t> dims;
    std::size_t count;
    std::string expected;  // "T x C" or the failure
  };
  const Case cases[] = {
      {{1, 40, 97}, 3880, "40 x 97"},
      {{1, 40, 97}, 3879, "recognizer answered 3879 values, expected 3880 ([1, 40, 97])"},
      {{97, 40}, 3880, "40 x 97"},
      {{1, 97, 97}, 9409, "97 x 97"},  // the first largest is the classes
      {{97}, 97, "1 x 97"},
      {{1, 0, 97}, 97, "1 x 97"},  // no steps counts as one
      {{-1, 5}, 5, "1 x 5"},
      {{-1, 5}, 6, "recognizer answered 6 values, expected 5 ([0, 5])"},
      {{}, 0, "recognizer output has no dimensions"},
      {{0, 0}, 0, "recognizer answered no classes"},
      {{0}, 0, "recognizer answered no classes"},
      {{1 << 30, 1 << 30, 1 << 30, 1 << 30}, 1, "recognizer answered 1 values, expected more than 18446744073709551615 "
                                                "([1073741824, 1073741824, 1073741824, 1073741824])"},
  };
  for (const auto& c : cases) {
    auto got = steps_and_classes(c.dims, c.count);
    std::string text;
    if (auto* e = std::get_if<CommandError>(&got)) {
      EXPECT_EQ(e->kind, CommandError::Kind::Failed);
      text = e->message;
    } else {
      const auto& s = std::get<StepsAndClasses>(got);
      text = std::to_string(s.steps) + " x " + std::to_string(s.classes);
    }
    EXPECT_EQ(text, c.expected);
  }
}

namespace {

constexpr std::size_t kC = 97;
const std::size_t kA = static_cast<std::size_t>(class_of('A'));
const std::size_t kB = static_cast<std::size_t>(class_of('B'));

// One step per class listed, that class at 5 and the rest at 0.
std::vector<float> steps_of(std::initializer_list<std::size_t> winners) {
  std::vector<float> scores;
  for (std::size_t k : winners) {
    std::vector<float> step(kC, 0.0f);
    step[k] = 5.0f;
    scores.insert(scores.end(), step.begin(), step.end());
  }
  return scores;
}

Reading decode(const std::vector<float>& scores, std::size_t classes = kC) {
  auto got = ctc_decode(scores, {scores.size() / classes, classes});
  if (auto* e = std::get_if<CommandError>(&got)) return {"(failed) " + e->message, -1};
  return std::get<Reading>(got);
}

}  // namespace

TEST(OcrDecoding, GreedyCtcKeepsOneCharacterPerRunBetweenBlanks) {
  const float p = std::exp(5.0f) / (std::exp(5.0f) + 96.0f);
  struct Case {
    const char* what;
    std::vector<float> scores;
    std::string text;
    float confidence;
  };
  const Case cases[] = {
      {"blank A A blank A", steps_of({0, kA, kA, 0, kA}), "AA", p},
      {"A A A", steps_of({kA, kA, kA}), "A", p},
      {"A B A", steps_of({kA, kB, kA}), "ABA", p},
      {"class 96 adds nothing, then repeats", steps_of({kA, 96, 96, kA}), "AA", p},
      {"only blanks", steps_of({0, 0, 0}), "", 0.0f},
      {"no steps", {}, "", 0.0f},
  };
  for (const auto& c : cases) {
    Reading r = decode(c.scores);
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_NEAR(r.confidence, c.confidence, 1e-5) << c.what;
  }

  // A tie at the top goes to the higher class, with half the probability.
  std::vector<float> tie(kC, 0.0f);
  tie[kA] = tie[kB] = 7.0f;
  Reading r = decode(tie);
  EXPECT_EQ(r.text, "B");
  EXPECT_NEAR(r.confidence, std::exp(7.0f) / (2 * std::exp(7.0f) + 95.0f), 1e-5);
  // Scores of −∞ everywhere tie too, and the last class is beyond the list;
  // one class alone is always a blank.
  EXPECT_EQ(decode(std::vector<float>(kC, -std::numeric_limits<float>::infinity())).text, "");
  EXPECT_EQ(decode({3.0f, 9.0f, 1.0f}, 1).text, "");
  // The mean of the kept characters' probabilities.
  std::vector<float> mixed = steps_of({kA, 0, kB});
  mixed[2 * kC + kB] = 2.0f;
  EXPECT_NEAR(decode(mixed).confidence, (p + std::exp(2.0f) / (std::exp(2.0f) + 96.0f)) / 2, 1e-5);
}

TEST(OcrDecoding, AScoreThatCannotBeOrderedFailsTheReading) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf}) {
    std::vector<float> scores = steps_of({kA, kB});
    scores[kC + 3] = bad;
    EXPECT_EQ(decode(scores).text, "(failed) recognizer answered a score that is not a number");
  }
}
