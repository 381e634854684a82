#pragma once
// A GTK window as the minimum-size check sees it.
#include <gtk/gtk.h>

#include "window/minimum_size.hpp"

namespace quillora_lib::shell {

class GtkSizedWindow : public window::SizedWindow {
 public:
  explicit GtkSizedWindow(GtkWindow* window) : window_(window) {}
  // GTK's inner size already leaves the title bar out: the inset stays 0.
  std::optional<std::string> set_min_inner_size(double width, double height) override;
  std::optional<std::pair<double, double>> inner_size() override;
  std::optional<double> scale_factor() override;
  std::optional<std::string> set_size(double width, double height) override;

 private:
  GtkWindow* window_;
};

}  // namespace quillora_lib::shell
