#pragma once
// The window "main" with its web view, and the shell's side of events,
// channels and the test hooks.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "config/app_config.hpp"
#include "lib/channel.hpp"
#include "lib/events.hpp"
#include "lib/test_commands.hpp"
#include "shell/app_scheme.hpp"
#include "shell/file_dialogs.hpp"

namespace quillora_lib::shell {

class MainWindow : public EventSink, public ChannelSink, public TestHost {
 public:
  MainWindow(const config::AppConfig& config, SchemeServices& scheme);

  // The web view alone, made as soon as GTK is up: `load_page` (after the test
  // hooks, if any, are in place) then starts the web process while the rest of
  // the start runs. `create` puts the view in the window (making it first if
  // need be) without showing it; `show` puts the window on screen.
  void create_view();
  // A script the page gets before any of its own (its start-up facts); set before `create_view`.
  void set_first_script(std::string script) { first_script_ = std::move(script); }
  void create(GtkApplication* app);
  void show();
  void load_page();
  // Links the page opens in a new window go here (the opener, with its rules).
  void set_link_opener(std::function<void(const std::string& url)> opener) { link_opener_ = std::move(opener); }
  void open_link_outside(const std::string& url);
  // The title-bar close: the page decides, or, without a page bridge to ask,
  // the window closes.
  void ask_page_to_close();
  GtkWindow* window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  WebKitWebView* view() const { return view_; }
  std::string label_of(WebKitWebView* view) const { return view && view == view_ ? label_ : std::string(); }

  // The minimum-size check: with `set`, applies the minimum inner size first;
  // then grows the window back when it is below its minimum.
  void check_minimum_size(bool set);

  // Builds with test hooks: QUILLORA_TEST_SCRIPT and its timeout.
  void install_test_script(const std::string& path, unsigned timeout_seconds);
  int exit_status() const { return exit_status_; }

  void emit(const std::string& name, const Json& payload) override;
  void deliver(std::uint32_t channel, std::uint64_t index, const Json& message) override;

  void finish(unsigned passed, unsigned failed, const std::vector<std::string>& lines) override;
  WindowState main_window() override;
  void resize_main_window(int width, int height) override;
  void queue_dialog_answer(std::vector<std::string> paths) override;
  void request_close_main_window() override;

  FileDialogs& dialogs() { return dialogs_; }

 private:
  std::function<void(const std::string&)> link_opener_;
  void call_page(const char* script_name, GVariant* arguments);
  void quit(int status);

  const config::AppConfig& config_;
  SchemeServices& scheme_;
  FileDialogs dialogs_;
  GtkApplication* app_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string label_;
  std::string first_script_;
  int exit_status_ = 0;
  bool finished_ = false;
  // Closing the window is the page's decision once a page is up.
  bool page_loaded_ = false;
};

}  // namespace quillora_lib::shell
