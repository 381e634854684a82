#pragma once
// OcrState: the text detector's and the recognizer's sessions, each in its
// own slot behind its own lock. A request holds one slot's lock at a time,
// the detector's for detection, then the recognizer's for recognition, so
// two requests can be in different steps at once and each model runs one
// request at a time.
#include <atomic>
#include <mutex>
#include <optional>

#include "ocr/manifest.hpp"
#include "subject/runtime.hpp"

namespace quillora_lib::ocr {

struct ModelSlot {
  std::mutex lock;
  std::optional<subject::OpenedSession> open;
  // A release that found the lock taken: whoever holds or next takes the
  // lock drops the session.
  std::atomic<bool> drop_pending{false};
};

// A slot's lock held for one step of a request; a pending release is
// carried out when the lock is taken and again before it is given up.
class SlotGuard {
 public:
  explicit SlotGuard(ModelSlot& slot) : slot_(slot), lock_(slot.lock) { settle(); }
  ~SlotGuard() { settle(); }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

 private:
  void settle() {
    if (slot_.drop_pending.exchange(false)) slot_.open.reset();
  }
  ModelSlot& slot_;
  std::lock_guard<std::mutex> lock_;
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

// Drops the detector's session, then the recognizer's, one lock at a time.
// Never waits: a session in use is dropped when its step ends, so the
// command answers at once even while a long recognition runs.
void release(OcrState& state);

}  // namespace quillora_lib::ocr
