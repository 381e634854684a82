#pragma once
// Keeps the main window at least as large as its configured minimum.
#include <optional>
#include <string>
#include <utility>

namespace quillora_lib::window {

// What the check needs of a real window; requests answer an error text on
// failure and nothing on success.
class SizedWindow {
 public:
  virtual ~SizedWindow() = default;
  // Height of a title bar that the inner size includes; 0 on GTK, whose inner
  // size already leaves the decorations out.
  virtual double title_bar_inset() { return 0; }
  virtual std::optional<std::string> set_min_inner_size(double width, double height) = 0;
  // Inner size in physical pixels, and the scale factor.
  virtual std::optional<std::pair<double, double>> inner_size() = 0;
  virtual std::optional<double> scale_factor() = 0;
  virtual std::optional<std::string> set_size(double width, double height) = 0;
};

struct MinimumSize {
  std::optional<int> width;
  std::optional<int> height;
};

// A measured title-bar height, used only when it is finite and 0 to 120.
double usable_title_bar_inset(double measured);

// With `set` on, the minimum is set first (start-up); a resize only grows a
// window that has become smaller than its minimum. Never fails its caller.
void check_minimum_size(SizedWindow& window, const MinimumSize& minimum, bool set);

}  // namespace quillora_lib::window
