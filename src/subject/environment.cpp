/*
 * Gives the model code its folder, log and thread count through callbacks, with a fallback where a
 * callback is empty.
 */
#include "subject/environment.hpp"

#include <chrono>
#include <cstdio>

#include "model_files/model_files.hpp"
#include "subject/runtime.hpp"

namespace quillora_lib::subject {

std::variant<std::string, CommandError> ModelEnvironment::resources() const {
  std::optional<std::string> folder = resource_folder ? resource_folder() : std::nullopt;
  // An empty path counts as none; otherwise adding "/subject" to it would point at the root of the
  // file system.
  if (!folder || folder->empty())
    return CommandError(CommandError::Kind::Unavailable, "no resource folder: the program has no resources folder");
  return *folder;
}

void ModelEnvironment::write_log(const std::string& line) const {
  if (log)
    log(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

int ModelEnvironment::thread_count() const { return threads ? threads() : model_thread_count(); }

ModelEnvironment default_model_environment(std::function<std::optional<std::string>()> shell_folder,
                                           EventSink* events) {
  ModelEnvironment env;
  // The test folder is asked for on each call, so one set after the environment was built still
  // takes effect.
  env.resource_folder = [shell_folder = std::move(shell_folder)]() -> std::optional<std::string> {
    if (auto test_folder = model_files::test_resource_folder()) return test_folder;
    return shell_folder ? shell_folder() : std::nullopt;
  };
  env.events = events;
  return env;
}

// The steady clock keeps the figure right when the system time is changed.
long long elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quillora_lib::subject
