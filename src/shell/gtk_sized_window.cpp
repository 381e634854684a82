/*
 * Adapts a GtkWindow to the interface through which the minimum-size check reads and changes a
 * window. Sizes go in as logical pixels and come out as physical ones.
 */
#include "shell/gtk_sized_window.hpp"

#include <cmath>

namespace quillora_lib::shell {

std::optional<std::string> GtkSizedWindow::set_min_inner_size(double width, double height) {
  GdkGeometry hints{};
  // Rounded up so that the limit is never below the requested minimum: 799.2 becomes 800.
  hints.min_width = static_cast<int>(std::ceil(width));
  hints.min_height = static_cast<int>(std::ceil(height));
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  return std::nullopt;
}

std::optional<std::pair<double, double>> GtkSizedWindow::inner_size() {
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  // A size without area counts as unknown, not as too small.
  if (width <= 0 || height <= 0) return std::nullopt;
  // GTK reports logical pixels; the check works from physical ones.
  double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  // At scale factor 2, a window of 1280 by 800 is reported as 2560 by 1600.
  return std::pair{width * scale, height * scale};
}

std::optional<double> GtkSizedWindow::scale_factor() {
  return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
}

std::optional<std::string> GtkSizedWindow::set_size(double width, double height) {
  gtk_window_resize(window_, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
  return std::nullopt;
}

}  // namespace quillora_lib::shell
