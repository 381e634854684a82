/*
 * Reads scripted dialog answers from a JSON file into one list of paths per dialog, and compiles
 * to nothing without the test hooks. The first bad entry rejects the whole file.
 */
#include "plugins/dialog_answers.hpp"

// Only builds with test hooks read scripted dialog answers.
#ifdef QUILLORA_TEST_HOOKS

#include <fstream>
#include <sstream>

#include "lib/json.hpp"

namespace quillora_lib::plugins {

std::optional<std::vector<std::vector<std::string>>> load_dialog_answers(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions switched off, broken JSON gives a discarded value, which is no array and so
  // meets the same error as a wrong top-level type.
  Json doc = Json::parse(text.str(), nullptr, false);
  if (!doc.is_array()) {
    error = file + " is not a JSON array of answers";
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> answers;
  for (const auto& entry : doc) {
    std::vector<std::string> paths;
    if (entry.is_string()) {
      paths.push_back(entry.get<std::string>());
    } else if (entry.is_array()) {
      for (const auto& p : entry) {
        if (!p.is_string()) {
          error = file + ": an answer lists something other than a path";
          return std::nullopt;
        }
        paths.push_back(p.get<std::string>());
      }
    } else if (!entry.is_null()) {
      error = file + ": an answer is neither a path nor null";
      return std::nullopt;
    }
    // A null entry arrives here with no paths: ["/a", null, ["/b", "/c"]] gives lists of one, zero
    // and two paths.
    answers.push_back(std::move(paths));
  }
  return answers;
}

}  // namespace quillora_lib::plugins

#endif  // QUILLORA_TEST_HOOKS
