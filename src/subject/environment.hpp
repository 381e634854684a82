#pragma once
// What the model states need of the program: the resource folder, the event
// sink, the log and the thread count. Tests give their own.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "lib/command_error.hpp"
#include "lib/events.hpp"

namespace quillora_lib::subject {

struct ModelEnvironment {
  // The application's resource folder; nothing when the program has none.
  std::function<std::optional<std::string>()> resource_folder;
  EventSink* events = nullptr;
  // One whole line for standard error, "[quillora] " included.
  std::function<void(const std::string&)> log;
  std::function<int()> threads;

  // The resource folder, or kind "unavailable" "no resource folder: {}".
  std::variant<std::string, CommandError> resources() const;
  void write_log(const std::string& line) const;
  int thread_count() const;
};

// Standard error for the log and model_thread_count for the threads; the
// resource folder is the test resource folder in builds with test hooks
// while one is set, else `shell_folder`.
ModelEnvironment default_model_environment(std::function<std::optional<std::string>()> shell_folder,
                                           EventSink* events);

// Whole milliseconds since `start`, truncated.
long long elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace quillora_lib::subject
