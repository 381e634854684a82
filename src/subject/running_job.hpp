#pragma once
// The record of the model job in progress and its short-held lock. Shared by
// background removal and the image tools. Cancelling takes only this lock,
// so it never waits for a model run.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "onnx/onnx.hpp"

namespace quillora_lib::subject {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct RunningJob {
  CancelFlag cancel;
  std::shared_ptr<onnx::RunOptions> run_options;  // from just before the model run
  std::uint32_t job = 0;
};

class RunningSlot {
 public:
  // Sets the cancel flag of the running job when no number is given or the
  // number is the running job's, and terminates its run if one is going on.
  void cancel_running(std::optional<std::uint32_t> job);

  // Puts a new job in the slot (dropping the record there) and answers its flag.
  CancelFlag start(std::uint32_t job);

  // The job is found by its flag, never by its number: a reloaded page
  // numbers its jobs from 1 again, so a number may name two jobs.
  void install_run_options(const CancelFlag& cancel, std::shared_ptr<onnx::RunOptions> options);
  void finish(const CancelFlag& cancel);

  std::optional<std::uint32_t> running_job() const;

 private:
  mutable std::mutex mutex_;
  std::optional<RunningJob> running_;
};

}  // namespace quillora_lib::subject
