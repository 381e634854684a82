/*
 * Raises a window to its configured minimum, doing nothing unless both dimensions are configured.
 * Failed requests are written to stderr and not passed on.
 */
#include "window/minimum_size.hpp"

#include <cmath>
#include <cstdio>

#include "config/window_size.hpp"

namespace quillora_lib::window {

double usable_title_bar_inset(double measured) {
  if (!std::isfinite(measured) || measured < 0 || measured > 120) return 0;
  return measured;
}

void check_minimum_size(SizedWindow& window, const MinimumSize& minimum, bool set) {
  if (!minimum.width || !minimum.height) return;
  const double min_w = *minimum.width;
  // The inner height includes the title bar, so the minimum grows by it.
  const double min_h = *minimum.height + usable_title_bar_inset(window.title_bar_inset());

  if (set) {
    if (auto error = window.set_min_inner_size(min_w, min_h))
      std::fprintf(stderr, "[quillora] could not apply the minimum window size: %s\n", error->c_str());
  }

  auto inner = window.inner_size();
  auto scale = window.scale_factor();
  // Written as a negated test so that NaN is refused along with zero and negative scales.
  if (!inner || !scale || !(*scale > 0)) return;
  // Physical pixels become logical ones first: 1600 at scale 2 counts as 800.
  auto grown = config::grown_to_minimum({inner->first / *scale, inner->second / *scale}, {min_w, min_h});
  if (!grown) return;
  if (auto error = window.set_size(grown->width, grown->height))
    std::fprintf(stderr, "[quillora] could not grow the window to its minimum: %s\n", error->c_str());
}

}  // namespace quillora_lib::window
