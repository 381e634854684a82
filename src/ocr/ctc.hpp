#pragma once
// The recognizer's answer turned into text: its shape checked as steps ×
// classes, then greedy CTC decoding over the English character list (class
// 0 is the blank, class i + 1 is character i).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "lib/command_error.hpp"

namespace quillora_lib::ocr {

// The 95 characters: "0" to "~", "!" to "/", then the space.
const std::vector<std::string>& characters();

struct StepsAndClasses {
  std::size_t steps = 0;
  std::size_t classes = 0;
};
// Classes are the largest dimension, steps the product of the others.
// Kind "failed": "recognizer output has no dimensions", "recognizer
// answered {} values, expected {} ([1, 40, 97])", "recognizer answered no
// classes".
std::variant<StepsAndClasses, CommandError> steps_and_classes(const std::vector<std::int64_t>& dims,
                                                              std::size_t value_count);

struct Reading {
  std::string text;
  float confidence = 0;  // the mean probability of the characters kept
};
// Kind "failed" "recognizer answered a score that is not a number" when a
// step's scores can't be ordered.
std::variant<Reading, CommandError> ctc_decode(const std::vector<float>& scores, const StepsAndClasses& shape);

}  // namespace quillora_lib::ocr
