/*
 * Keeps the one current job behind a mutex, so that cancelling threads and the working thread
 * agree on which job is meant.
 */
#include "subject/running_job.hpp"

namespace quillora_lib::subject {

void RunningSlot::cancel_running(std::optional<std::uint32_t> job) {
  std::lock_guard lock(mutex_);
  if (!running_ || (job && *job != running_->job)) return;
  running_->cancel->store(true);
  // The options are null until the run is about to start; until then the flag alone stops the job.
  if (running_->run_options) running_->run_options->terminate();
}

CancelFlag RunningSlot::start(std::uint32_t job) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  running_ = RunningJob{flag, nullptr, job};
  return flag;
}

void RunningSlot::install_run_options(const CancelFlag& cancel, std::shared_ptr<onnx::RunOptions> options) {
  std::lock_guard lock(mutex_);
  // A job that has been replaced holds another flag, so its late call can't touch its successor's
  // record.
  if (running_ && running_->cancel == cancel) running_->run_options = std::move(options);
}

void RunningSlot::finish(const CancelFlag& cancel) {
  std::lock_guard lock(mutex_);
  if (running_ && running_->cancel == cancel) running_.reset();
}

std::optional<std::uint32_t> RunningSlot::running_job() const {
  std::lock_guard lock(mutex_);
  if (!running_) return std::nullopt;
  return running_->job;
}

}  // namespace quillora_lib::subject
