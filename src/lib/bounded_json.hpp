#pragma once
// JSON from outside the process (the page's arguments and headers, records on
// disk) parsed with a limit on nesting, checked before the parser sees it: a
// value nested tens of thousands deep would otherwise exhaust the stack of
// whatever walks it later (copying, printing, freeing).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace quillora_lib {

inline constexpr std::size_t kMaxJsonDepth = 256;

// Whether arrays and objects in `text` nest deeper than `limit` (brackets
// inside strings do not count). Linear, no allocation.
bool json_nests_deeper_than(std::string_view text, std::size_t limit);

// The parsed value; nothing with `why` set when the text is not JSON or nests
// deeper than kMaxJsonDepth.
std::optional<Json> parse_bounded_json(std::string_view text, std::string* why = nullptr);

}  // namespace quillora_lib
