#pragma once
// One JSON type for the native side. Ordered so that records keep the member
// order they are built in (the page relies on {kind, message} order).
#include <nlohmann/json.hpp>

namespace quillora_lib {
using Json = nlohmann::ordered_json;
}
