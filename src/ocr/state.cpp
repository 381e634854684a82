/*
 * Empties both model slots without blocking; a busy slot is only marked, for SlotGuard to settle.
 */
#include "ocr/state.hpp"

namespace quillora_lib::ocr {

void release(OcrState& state) {
  for (ModelSlot* slot : {&state.detector, &state.recognizer}) {
    if (!slot->lock.try_lock()) {
      slot->drop_pending = true;
      continue;
    }
    slot->open.reset();
    slot->drop_pending = false;
    slot->lock.unlock();
  }
}

}  // namespace quillora_lib::ocr
