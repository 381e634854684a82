#pragma once
// OcrState: the text detector's and the recognizer's sessions, each in its
// own slot behind its own lock. A request holds one slot's lock at a time,
// the detector's for detection, then the recognizer's for recognition, so
// two requests can be in different steps at once and each model runs one
// request at a time.
#include <mutex>
#include <optional>

#include "ocr/manifest.hpp"
#include "subject/runtime.hpp"

namespace quillora_lib::ocr {

struct ModelSlot {
  std::mutex lock;
  std::optional<subject::OpenedSession> open;
};

class OcrState {
 public:
  // The process's manifest and runtime.
  OcrState() = default;
  // Tests: their own manifest and runtime cell.
  OcrState(const OcrManifest& manifest, subject::Runtime& runtime) : manifest_(&manifest), runtime_(&runtime) {}

  const OcrManifest& manifest() const { return manifest_ ? *manifest_ : MANIFEST(); }
  subject::Runtime& runtime() const { return runtime_ ? *runtime_ : subject::RUNTIME(); }

  ModelSlot detector;
  ModelSlot recognizer;

 private:
  const OcrManifest* manifest_ = nullptr;
  subject::Runtime* runtime_ = nullptr;
};

// Drops the detector's session, then the recognizer's, taking their locks
// one after the other (a session in use goes when its run ends).
void release(OcrState& state);

}  // namespace quillora_lib::ocr
