#include "ocr/state.hpp"

namespace quillora_lib::ocr {

void release(OcrState& state) {
  for (ModelSlot* slot : {&state.detector, &state.recognizer}) {
    std::lock_guard lock(slot->lock);
    slot->open.reset();
  }
}

}  // namespace quillora_lib::ocr
