#pragma once
// FaceState: the loaded face detectors and the remembered load failure, each
// behind its own lock. The models lock is also the job lock, so face jobs
// run one after another. Lock order: models, then failure.
#include <mutex>
#include <optional>

#include "face/models.hpp"
#include "lib/command_error.hpp"

namespace quillora_lib::face {

class FaceState {
 public:
  // The process's manifest and runtime.
  FaceState() = default;
  // Tests: their own manifest and runtime cell.
  FaceState(const Manifest& manifest, subject::Runtime& runtime) : manifest_(&manifest), runtime_(&runtime) {}

  const Manifest& manifest() const { return manifest_ ? *manifest_ : MANIFEST(); }
  subject::Runtime& runtime() const { return runtime_ ? *runtime_ : subject::RUNTIME(); }

  std::mutex models_lock;
  std::optional<FaceModels> models;
  std::mutex failure_lock;
  std::optional<CommandError> failure;

 private:
  const Manifest* manifest_ = nullptr;
  subject::Runtime* runtime_ = nullptr;
};

}  // namespace quillora_lib::face
