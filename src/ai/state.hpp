#pragma once
// AiState: the image tools' prepared picture, open models, remembered open
// failures and running job, each behind its own lock. The models lock is
// also the job lock: across all five kinds one model is opened or run at a
// time. Lock order: models first; prepared, open_failures or running one
// at a time inside it. Cancelling takes running alone.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "ai/models.hpp"
#include "lib/command_error.hpp"
#include "subject/environment.hpp"
#include "subject/running_job.hpp"

namespace quillora_lib::ai {

using models::AiModelKind;
using subject::CancelFlag;
using subject::ModelEnvironment;

// The smart-selection encoder's embedding of one picture.
struct PreparedPicture {
  std::vector<float> embedding;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t picture = 0;  // the job number of the request that made it
};

class AiState {
 public:
  AiState() = default;
  // Tests: their own manifest and runtime cell.
  AiState(const models::Manifest& manifest, subject::Runtime& runtime) : manifest_(&manifest), runtime_(&runtime) {}

  void cancel_running(std::optional<std::uint32_t> job) { running.cancel_running(job); }
  const models::Manifest& manifest() const { return manifest_ ? *manifest_ : models::MANIFEST(); }
  subject::Runtime& runtime() const { return runtime_ ? *runtime_ : subject::RUNTIME(); }

  std::mutex prepared_lock;
  std::optional<PreparedPicture> prepared;
  std::mutex models_lock;
  std::array<std::optional<models::OpenModel>, models::kKinds> open_models;
  std::mutex open_failures_lock;
  std::array<std::optional<CommandError>, models::kKinds> open_failures;
  subject::RunningSlot running;

 private:
  const models::Manifest* manifest_ = nullptr;
  subject::Runtime* runtime_ = nullptr;
};

struct ResourceFolders {
  std::string subject;
  std::string ai;
};
// The resource folder joined with "subject" and "ai"; "no resource folder: {}".
std::variant<ResourceFolders, CommandError> resource_folders(const ModelEnvironment& env);

// A runtime error as kind "failed" with its text.
CommandError failed_from_ort(const onnx::Failure& failure);

// With the models lock held: opens the kind's model unless it is open; a
// failed open is logged once and remembered until release.
std::optional<CommandError> ensure_open(AiState& state, const ModelEnvironment& env, AiModelKind kind);

// With the models lock held: run options of one run, given to the job that
// owns `cancel`; "cancelled" when the job was cancelled before they were in.
std::variant<std::shared_ptr<onnx::RunOptions>, CommandError> run_options_for(AiState& state, AiModelKind kind,
                                                                             const CancelFlag& cancel);

// A tool's model operation, given the open session and the run's options.
using ModelOperation = std::function<std::optional<CommandError>(onnx::Session&, onnx::RunOptions&)>;

// The runner of the tools started by a raw picture: under the models lock,
// the cancel check, the open, the run options, the operation and its
// "[quillora] {} ran in {} ms" line.
std::optional<CommandError> run_model(AiState& state, const ModelEnvironment& env, AiModelKind kind,
                                      const CancelFlag& cancel, const ModelOperation& operation);

// The body-ending rule: a failure of a cancelled job is "cancelled".
CommandError end_failure(const CommandError& failure, const CancelFlag& cancel);

// Stops the running job, then empties the models (waiting for a run to give
// up the lock), the prepared picture and the remembered failures.
void release(AiState& state);

}  // namespace quillora_lib::ai
