#pragma once
// Reading one line of text from an RGBA crop: the detector finds the box of
// ink (an aid only: on any failure of its own the whole crop is read), the
// recognizer reads the box, greedy CTC decoding makes the text.
#include <cstdint>
#include <string>
#include <variant>

#include "ai/state.hpp"
#include "lib/command_error.hpp"
#include "ocr/ctc.hpp"
#include "ocr/state.hpp"
#include "ocr/tensors.hpp"

namespace quillora_lib::ocr {

inline constexpr std::uint64_t kModelCap = 64ull * 1024 * 1024;

// The runtime library's folder ("subject") and the models' ("ai").
using Folders = ai::ResourceFolders;

// The verified read of the entry's file from the ai folder (its refusals as
// they come), the runtime, then the session: "OCR model {} could not be
// opened: {}" (kind "unavailable") when the runtime refuses the bytes.
std::variant<subject::OpenedSession, CommandError> open_model(const Entry& entry, const Folders& folders,
                                                              int threads, subject::Runtime& runtime);

// Under the detector's lock: the box of ink, or the whole crop when the
// model can't be opened or run or answers a map of the wrong size.
Box detect(OcrState& state, const Folders& folders, const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h,
           int threads, onnx::RunOptions& options);

// The crop of w × h RGBA bytes (checked by the caller: 1 to 3000 a side).
std::variant<Reading, CommandError> read_text(OcrState& state, const Folders& folders, const std::uint8_t* rgba,
                                              std::uint32_t w, std::uint32_t h, int threads);

}  // namespace quillora_lib::ocr
