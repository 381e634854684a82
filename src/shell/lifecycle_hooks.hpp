#pragma once
// The shell's side of opened files, single instance, deep links, the quit
// guard and the notices: turns GTK signals, Unix signals and the instance
// socket into calls of the plain modules, always on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/events.hpp"
#include "lib/file_scope.hpp"
#include "lib/managed_states.hpp"
#include "lifecycle/commands.hpp"
#include "open_files/deep_links.hpp"
#include "open_files/pending_open_files.hpp"
#include "quit_guard/quit_gate.hpp"
#include "single_instance/single_instance.hpp"

namespace quillora_lib::shell {

class LifecycleHooks {
 public:
  struct Wiring {
    ManagedStates* states = nullptr;  // must manage PendingOpenFiles and QuitGate
    EventSink* events = nullptr;
    FileScope* scope = nullptr;                 // null when the scope is not available
    std::function<GtkWindow*()> main_window;    // null once the window is gone
    std::function<void()> terminate;            // ends the application (default: quit the GApplication)
  };

  // `argv` is the process's full argument list, program first.
  LifecycleHooks(std::string identifier, std::vector<std::string> argv);
  ~LifecycleHooks();
  LifecycleHooks(const LifecycleHooks&) = delete;
  LifecycleHooks& operator=(const LifecycleHooks&) = delete;

  // Before GTK starts: becomes the running instance, or hands this launch to
  // it. A value is the status this process should end with at once.
  std::optional<int> claim_single_instance();

  // Right after the GtkApplication is created, before it runs: the desktop's
  // open requests and the session's end reach the hooks.
  void before_run(GtkApplication* app);

  // Setup hook, after the window exists: remembers the application for the
  // quit guard, installs the quit hook (Ctrl+Q, SIGTERM, SIGINT) and takes
  // the launch arguments as opened files and links.
  void setup(Wiring wiring);

  // A new page load in the main view holds opened files again until the
  // page asks (a reload must not lose them).
  void watch_page(WebKitWebView* view);

  // Every termination request goes here (Quit menu item, Ctrl+Q, signals).
  void request_quit();

  // For register_lifecycle_commands: the resource folder and the opener.
  LifecycleServices command_services() const;
  open_files::LaunchLinks& launch_links() { return launch_links_; }

 private:
  void take_second_launch(single_instance::Launch launch);
  void take_open_request(const std::vector<std::string>& uris);
  void bring_forward();
  void reply_to_quit(bool approved);
  void end_session_hold();
  open_files::IntakeContext intake_context();

  std::string identifier_;
  std::vector<std::string> argv_;
  GtkApplication* app_ = nullptr;
  Wiring wiring_;
  bool set_up_ = false;
  std::vector<single_instance::Launch> early_launches_;
  std::vector<std::vector<std::string>> early_open_requests_;
  std::unique_ptr<single_instance::Primary> instance_;
  open_files::LaunchLinks launch_links_;
  quit_guard::ThreadWatchdog watchdog_;
  std::vector<guint> signal_sources_;
  guint session_hold_ = 0;
};

// The folder of the application's resources (notices, models), looked for
// next to the program; nothing when there is none.
std::optional<std::string> resource_folder();

// Runs `task` on the main loop's thread, whatever thread calls it.
void post_to_main_loop(std::function<void()> task);

}  // namespace quillora_lib::shell
