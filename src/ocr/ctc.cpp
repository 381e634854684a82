/*
 * Turns the recognizer's raw scores into text and a confidence by greedy CTC decoding: the best
 * class of each step, with repeats merged and blanks dropped. steps_and_classes must come first,
 * because ctc_decode indexes the scores by that shape without checking their number again. Class 0
 * is the blank, and class k stands for entry k - 1 of characters().
 */
#include "ocr/ctc.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillora_lib::ocr {

namespace {

// The recognizer's dictionary as published with it, one character a line.
constexpr std::string_view kDictionary =
    "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n:\n;\n<\n=\n>\n?\n@\n"
    "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\nM\nN\nO\nP\nQ\nR\nS\nT\nU\nV\nW\nX\nY\nZ\n"
    "[\n\\\n]\n^\n_\n`\n"
    "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt\nu\nv\nw\nx\ny\nz\n"
    "{\n|\n}\n~\n"
    "!\n\"\n#\n$\n%\n&\n'\n(\n)\n*\n+\n,\n-\n.\n/\n"
    " \n";

CommandError failed(const std::string& text) { return {CommandError::Kind::Failed, text}; }

}  // namespace

const std::vector<std::string>& characters() {
  // Built once, on first use. An entry counts only when a newline follows it, so the last line
  // needs its newline too; that entry is the space.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end = kDictionary.find('\n'); end != std::string_view::npos;
         start = end + 1, end = kDictionary.find('\n', start))
      out.emplace_back(kDictionary.substr(start, end - start));
    return out;
  }();
  return list;
}

std::variant<StepsAndClasses, CommandError> steps_and_classes(const std::vector<std::int64_t>& dims,
                                                              std::size_t value_count) {
  if (dims.empty()) return failed("recognizer output has no dimensions");
  std::vector<std::uint64_t> sides;
  for (std::int64_t d : dims) sides.push_back(d > 0 ? static_cast<std::uint64_t>(d) : 0);
  // The longest side is taken as the classes and the product of the others as the steps: {1, 40,
  // 97} gives 40 steps of 97 classes and needs 3880 values. Among equal sides the first wins.
  const std::size_t at = static_cast<std::size_t>(std::max_element(sides.begin(), sides.end()) - sides.begin());
  const std::uint64_t classes = sides[at];
  std::uint64_t steps = 1, expected = 0;
  bool overflow = false;
  for (std::size_t i = 0; i < sides.size(); ++i)
    if (i != at) overflow |= __builtin_mul_overflow(steps, sides[i], &steps);
  // A side of zero or less makes the product 0, which is read as a single step: {-1, 97} expects
  // 97 values.
  if (steps == 0) steps = 1;
  overflow |= __builtin_mul_overflow(steps, classes, &expected);
  if (overflow || expected != value_count) {
    std::string list = "[";
    for (std::size_t i = 0; i < sides.size(); ++i) list += (i ? ", " : "") + std::to_string(sides[i]);
    list += "]";
    const std::string wanted = overflow ? "more than " + std::to_string(std::numeric_limits<std::uint64_t>::max())
                                        : std::to_string(expected);
    return failed("recognizer answered " + std::to_string(value_count) + " values, expected " + wanted + " (" + list +
                  ")");
  }
  if (classes == 0) return failed("recognizer answered no classes");
  return StepsAndClasses{static_cast<std::size_t>(steps), static_cast<std::size_t>(classes)};
}

std::variant<Reading, CommandError> ctc_decode(const std::vector<float>& scores, const StepsAndClasses& shape) {
  const auto& list = characters();
  const std::size_t classes = shape.classes;
  std::vector<float> e(classes);
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t previous = kNone;
  Reading reading;
  float total = 0;
  std::size_t count = 0;
  for (std::size_t t = 0; t < shape.steps; ++t) {
    const float* step = scores.data() + t * classes;
    float top = std::numeric_limits<float>::lowest();
    for (std::size_t i = 0; i < classes; ++i)
      if (!std::isnan(step[i]) && step[i] > top) top = step[i];
    float sum = 0;
    for (std::size_t i = 0; i < classes; ++i) {
      // Taking the top score off first keeps exp within range: 1000 and 999 give 1 and about 0.37,
      // where exp(1000) would overflow a float.
      e[i] = std::exp(step[i] - top);
      sum += e[i];
    }
    // If all scores are minus infinity the sum is 0; this minimum keeps the division below from
    // being 0 / 0.
    sum = std::max(sum, 0.000000001f);
    if (classes == 1) {
      previous = kNone;
      continue;
    }
    // A NaN here (a NaN score, or an infinite one against itself) leaves
    // the step without a largest class.
    std::size_t k = 0;
    for (std::size_t i = 0; i < classes; ++i) {
      if (std::isnan(e[i])) return failed("recognizer answered a score that is not a number");
      // On equal values the later class wins, so the blank is chosen only when it is strictly the
      // largest.
      if (e[i] >= e[k]) k = i;
    }
    if (k == 0) {
      // Forgetting the last class at a blank is what allows double letters: the steps l, l, blank,
      // l give "ll", while l, l, l give a single "l".
      previous = kNone;
      continue;
    }
    if (previous == k) continue;
    previous = k;
    // A class beyond the table adds neither text nor confidence, yet it still counts as the
    // previous class.
    if (k - 1 < list.size()) {
      reading.text += list[k - 1];
      total += e[k] / sum;
      ++count;
    }
  }
  // The mean probability of the characters kept, so 0.9 and 0.7 give 0.8; with no characters it is
  // 0.
  reading.confidence = count ? total / static_cast<float>(count) : 0.0f;
  return reading;
}

}  // namespace quillora_lib::ocr
