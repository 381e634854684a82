#pragma once
// The rest of the shell the page may reach ("plugin:<service>|<operation>"):
// application information, events, the window, the web view, the open and
// save dialogs, the opener and restarting. The GTK side implements the small interfaces below; the
// operations themselves, their arguments and their checks live here.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/dialogs.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/file_scope.hpp"

namespace quillora_lib::plugins {

// The window "main" and its web view. Called on the main thread.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual bool is_fullscreen() const = 0;
  // False when `colour` names no colour.
  virtual bool set_background_color(const Json& colour) = 0;
  virtual void destroy() = 0;
  virtual void print_page() = 0;
};

// The desktop's default handlers. Called on the main thread; each answers an
// error text on failure.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  virtual std::optional<std::string> open_url(const std::string& url) = 0;
  virtual std::optional<std::string> reveal(const std::string& path) = 0;
};

// Ends this program so that the installed one starts again; an error text
// when there is nothing to start.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual std::optional<std::string> restart() = 0;
};

struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
  std::string shell_version;
};

struct ShellServices {
  AppInfo app;
  // The only window the page can name.
  std::string window_label = "main";
  DialogService* dialogs = nullptr;
  // Where a picked path is allowed for the page's file operations.
  FileScope* file_scope = nullptr;
  // The opener's address scope.
  std::function<bool(const std::string& url)> url_allowed;
  EventSink* events = nullptr;
  WindowControl* window = nullptr;
  DesktopOpener* opener = nullptr;
  ProcessControl* process = nullptr;
};

class ShellPlugins {
 public:
  explicit ShellPlugins(ShellServices services) : s_(std::move(services)) {}
  ShellPlugins(const ShellPlugins&) = delete;
  ShellPlugins& operator=(const ShellPlugins&) = delete;

  void register_operations(Dispatcher& dispatcher);

  // The page went away: its listeners go with it.
  void forget_listeners();
  std::size_t listener_count() const;

 private:
  std::uint32_t add_listener(const std::string& event);
  void remove_listener(std::uint32_t id);

  ShellServices s_;
  mutable std::mutex mutex_;
  std::uint32_t next_listener_ = 1;
  std::map<std::uint32_t, std::string> listeners_;
};

// The program to start again on restart, fixed once at start-up: argv[0]
// made absolute against the working folder, or looked up in PATH when it has
// no "/". Nothing when it names no executable file.
std::optional<std::string> installed_program_path(const std::string& argv0, const std::string& working_dir,
                                                  const std::optional<std::string>& path_env);

// Event names the page may use: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(const std::string& name);

}  // namespace quillora_lib::plugins
