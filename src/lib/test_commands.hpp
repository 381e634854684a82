#pragma once
// Commands that exist only in builds with test hooks: finishing an end-to-end
// run and looking at (or trying to shrink) the main window.
#include <string>
#include <vector>

#include "dispatcher.hpp"

namespace quillora_lib {
struct AppContext;
}

namespace quillora_lib {

struct WindowState {
  int width = 0, height = 0;  // inner size, logical pixels
  int x = 0, y = 0;
  std::string title;
  std::string label;
};

class TestHost {
 public:
  virtual ~TestHost() = default;
  // Prints the lines and "N passed, N failed", then ends the program with
  // status 0 when nothing failed, else 1.
  virtual void finish(unsigned passed, unsigned failed, const std::vector<std::string>& lines) = 0;
  virtual WindowState main_window() = 0;
  // Asks the window manager for this inner size (as a user dragging would).
  virtual void resize_main_window(int width, int height) = 0;
  // The answer the next file dialog gives instead of showing itself (an empty
  // list cancels). While a test script runs, dialogs with no queued answer cancel.
  virtual void queue_dialog_answer(std::vector<std::string> paths) = 0;
  // Asks to close the main window as its title-bar button does.
  virtual void request_close_main_window() = 0;
};

// The names of the test-only commands (empty in builds without test hooks).
const std::vector<std::string>& test_command_names();
// The same names whatever the build: a build without test hooks refuses
// them as not allowed rather than leaving them unknown.
const std::vector<std::string>& test_only_command_names();

// Also: test_delay (an async answer after a delay), test_emit (an event),
// test_channel (ordered channel messages from a worker thread) and
// test_echo_raw (a raw body and its headers through the channel),
// test_dialog_answer (the scripted answer of the next file dialog) and
// test_bytes (a raw answer of a given size) and test_close_window (the
// title-bar close button).
void register_test_commands(Dispatcher& dispatcher, TestHost& host, AppContext& context);

}  // namespace quillora_lib
