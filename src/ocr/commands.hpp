#pragma once
// The text-recognition commands: `ocr_read_text_crop` (a raw RGBA crop with
// the headers "x-ql-job", "x-ql-width" and "x-ql-height"; answers {text,
// confidence}) and `ocr_release`.
#include "lib/dispatcher.hpp"
#include "ocr/state.hpp"
#include "subject/environment.hpp"

namespace quillora_lib::ocr {

// The request checked in order (raw body, the three headers, job, sides,
// byte count), then the reading on the calling thread.
CommandReply read_text_crop(OcrState& state, const subject::ModelEnvironment& env, const CommandRequest& request);

void register_ocr_commands(Dispatcher& dispatcher, OcrState& state, subject::ModelEnvironment env);

}  // namespace quillora_lib::ocr
