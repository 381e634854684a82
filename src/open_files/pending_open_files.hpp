#pragma once
// The one intake of opened files: files are held until the page first asks
// for them, and sent as the event "open-files" after that.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/events.hpp"
#include "lib/file_scope.hpp"

namespace quillora_lib::open_files {

enum class OpenSource { Launch, SecondInstance, OsOpen };

// "launch", "second-instance", "os-open".
const char* source_word(OpenSource source);

// Managed state: the paths waiting for the page, and whether a page has
// taken them since it loaded.
class PendingOpenFiles {
 public:
  // Under the lock: holds the texts when no page has taken yet, otherwise
  // calls `send` (while still holding the lock, so events leave in the order
  // the intakes happened and a concurrent take sees each list exactly once).
  void hold_or_send(const std::vector<std::string>& texts, const std::function<void()>& send);

  // Marks taken and moves every held path out.
  std::vector<std::string> take();

  // A new page is loading: hold lists again until it asks, so files handed
  // over while no page listens reach the next page instead of being lost.
  void page_reloading();

  bool taken() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
  bool taken_ = false;
};

// Everything the three routes of opened files need from the application.
struct IntakeContext {
  PendingOpenFiles& pending;
  EventSink& events;
  FileScope* scope = nullptr;                    // nothing when the scope is not available
  std::function<void()> bring_window_forward;   // un-minimise, show, focus "main"
};

// Allows each path in the file scope, then holds or emits {paths, source}.
// An empty list does nothing.
void intake(IntakeContext& ctx, const std::vector<std::string>& paths, OpenSource source);

// The launch's own arguments (program first); the window is not brought forward.
void take_launch_arguments(IntakeContext& ctx, const std::vector<std::string>& argv);

// A second launch: its full argument list and working folder. The window
// comes forward even when no file was named.
void take_second_launch(IntakeContext& ctx, const std::vector<std::string>& argv,
                        const std::string& working_folder);

// An open request of the desktop (file URLs). Without any existing file
// nothing happens, not even bringing the window forward. Returns whether
// files were taken in.
bool take_desktop_open_request(IntakeContext& ctx, const std::vector<std::string>& urls);

}  // namespace quillora_lib::open_files
