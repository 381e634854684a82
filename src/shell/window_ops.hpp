#pragma once
// The page's window and web-view operations on the GTK window "main".
#include <gtk/gtk.h>

#include "plugins/shell_plugins.hpp"
#include "shell/main_window.hpp"

namespace quillora_lib::shell {

class WindowOps : public plugins::WindowControl {
 public:
  explicit WindowOps(MainWindow& window) : window_(window) {}
  // Once the window exists: follows its full-screen state.
  void attach();

  void set_title(const std::string& title) override;
  void set_fullscreen(bool on) override;
  bool is_fullscreen() const override { return fullscreen_; }
  bool set_background_color(const Json& colour) override;
  void destroy() override;
  void print_page() override;

 private:
  GtkWindow* live_window() const { return destroyed_ ? nullptr : window_.window(); }

  MainWindow& window_;
  bool destroyed_ = false;
  // What was last asked for, until the window manager reports the change.
  bool fullscreen_ = false;
};

}  // namespace quillora_lib::shell
