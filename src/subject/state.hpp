#pragma once
// SubjectState: the loaded background-removal model, its remembered load
// failure and the running job, each behind its own lock. The model lock is
// also the job lock, so one job runs at a time.
#include <mutex>
#include <optional>

#include "lib/command_error.hpp"
#include "subject/model.hpp"
#include "subject/running_job.hpp"

namespace quillora_lib::subject {

class SubjectState {
 public:
  // The process's manifest and runtime.
  SubjectState() = default;
  // Tests: their own manifest and runtime cell.
  SubjectState(const model::Manifest& manifest, Runtime& runtime) : manifest_(&manifest), runtime_(&runtime) {}

  void cancel_running(std::optional<std::uint32_t> job) { running.cancel_running(job); }
  const model::Manifest& manifest() const { return manifest_ ? *manifest_ : model::MANIFEST(); }
  Runtime& runtime() const { return runtime_ ? *runtime_ : RUNTIME(); }

  // Lock order: model first; open_failure or running briefly inside it.
  std::mutex model_lock;
  std::optional<model::Model> model;
  std::mutex open_failure_lock;
  std::optional<CommandError> open_failure;
  RunningSlot running;

 private:
  const model::Manifest* manifest_ = nullptr;
  Runtime* runtime_ = nullptr;
};

}  // namespace quillora_lib::subject
