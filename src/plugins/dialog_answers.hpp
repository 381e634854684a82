#pragma once
// Scripted answers of the file dialogs for builds with test hooks: a JSON
// array in which each entry answers one dialog, in order. A path text picks
// that path, null cancels, an array of paths picks several.
#include <optional>
#include <string>
#include <vector>

namespace quillora_lib::plugins {

// Each answer as a list of paths (empty: cancelled). Nothing, with `error`
// set, when the file cannot be read or is not such an array.
std::optional<std::vector<std::vector<std::string>>> load_dialog_answers(const std::string& file, std::string& error);

}  // namespace quillora_lib::plugins
