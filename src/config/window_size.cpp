/*
 * Decides whether a window must grow, and to what size.
 */
#include "config/window_size.hpp"

#include <algorithm>

namespace quillora_lib::config {

std::optional<LogicalSize> grown_to_minimum(LogicalSize current, LogicalSize minimum) {
  // 799.6 × 500 against 800 × 600 fails on height, and both sides are then raised.
  if (current.width + 0.5 >= minimum.width && current.height + 0.5 >= minimum.height) return std::nullopt;
  return LogicalSize{std::max(current.width, minimum.width), std::max(current.height, minimum.height)};
}

}  // namespace quillora_lib::config
