#pragma once
// The few request paths of the web fonts service that the page may ask the
// relay for, matched byte for byte: nothing else ever leaves the machine.
#include <optional>
#include <string_view>

#include "lib/command_error.hpp"

namespace quillora_lib::fonts {

bool font_path_allowed(std::string_view path);

// Nothing when the path may be requested, else the "forbidden" failure.
std::optional<CommandError> check_font_path(std::string_view path);

}  // namespace quillora_lib::fonts
