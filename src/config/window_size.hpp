#pragma once
#include <optional>

namespace quillora_lib::config {

struct LogicalSize {
  double width = 0, height = 0;
};

// The size a window must grow to so that it is not below `minimum`; nothing
// when it is within half a point of it in both directions. A direction that is
// large enough keeps its current value.
std::optional<LogicalSize> grown_to_minimum(LogicalSize current, LogicalSize minimum);

}  // namespace quillora_lib::config
