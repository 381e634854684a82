#pragma once
// The desktop's default handlers through GIO: a web address in the default
// browser, a file shown in the file manager, and starting the program again.
// No command line is ever built from the page's input.
#include <optional>
#include <string>
#include <vector>

#include "plugins/shell_plugins.hpp"

namespace quillora_lib::shell {

class GioOpener : public plugins::DesktopOpener {
 public:
  // With `dry_run` (test runs) nothing is opened; the request is only logged.
  explicit GioOpener(bool dry_run) : dry_run_(dry_run) {}
  std::optional<std::string> open_url(const std::string& url) override;
  std::optional<std::string> reveal(const std::string& path) override;

 private:
  bool dry_run_;
};

// Restart: asks the loop to end; once it has (and this process is no longer
// the running instance), `start_again` starts the installed program.
class SpawnRestart : public plugins::ProcessControl {
 public:
  // `program` is fixed at start-up (nothing when it could not be found).
  SpawnRestart(std::optional<std::string> program, std::vector<std::string> args)
      : program_(std::move(program)), args_(std::move(args)) {}
  std::optional<std::string> restart() override;
  bool requested() const { return requested_; }
  void start_again();

 private:
  std::optional<std::string> program_;
  std::vector<std::string> args_;
  bool requested_ = false;
};

}  // namespace quillora_lib::shell
