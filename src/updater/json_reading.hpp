#pragma once
// Reading records from JSON values with the reader's own failure texts
// ("invalid type: integer `5`, expected a string").
#include <string>

#include "lib/json.hpp"
#include "updater/error.hpp"

namespace quillora_lib::updater {

// A Json error: `v` is not what `expected` names.
Error type_error(const Json& v, const std::string& expected);

}  // namespace quillora_lib::updater
