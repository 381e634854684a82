/*
 * Takes an RGBA crop through two models to a line of text. read_text makes one set of run options
 * for both runs, lets detect choose a box under the detector's lock, then samples that box, runs
 * the recognizer under its own lock and decodes the scores. Sessions are opened on first need and
 * stay in their slots for later requests. A detector that can't be opened or run only widens the
 * box to the whole crop, while a recognizer failure ends the request with an error.
 */
#include "ocr/read_text.hpp"

namespace quillora_lib::ocr {

namespace {

CommandError failed(const std::string& text) { return {CommandError::Kind::Failed, text}; }

// Opens the slot's model unless it is open; a failure leaves it empty.
std::optional<CommandError> ensure_open(ModelSlot& slot, const Entry& entry, const Folders& folders, int threads,
                                        subject::Runtime& runtime) {
  // The caller must hold the slot's lock. SlotGuard has by then carried out a pending release, so
  // a session found here is one to keep.
  if (slot.open) return std::nullopt;
  auto opened = open_model(entry, folders, threads, runtime);
  if (auto* e = std::get_if<CommandError>(&opened)) return *e;
  slot.open = std::move(std::get<subject::OpenedSession>(opened));
  return std::nullopt;
}

// The model is bound by position: its first graph input, its first output.
onnx::Result<onnx::Outputs> run_first(onnx::Session& session, const onnx::Shape& shape,
                                      const std::vector<float>& input, onnx::RunOptions& options) {
  const auto names = session.input_names();
  // The tensor only points at `input`, which must stay alive until run returns. Input names may be
  // unknown, hence the check before front().
  return session.run({{names.empty() ? std::string() : names.front(), shape, input.data(), input.size()}}, options);
}

// Shapes hold signed 64-bit sides, and a braced list refuses the narrowing from size_t without
// this cast.
std::int64_t side(std::size_t n) { return static_cast<std::int64_t>(n); }

}  // namespace

std::variant<subject::OpenedSession, CommandError> open_model(const Entry& entry, const Folders& folders,
                                                              int threads, subject::Runtime& runtime) {
  auto opened =
      subject::open_verified_session(folders.ai + "/" + entry.file, entry.sha256, kModelCap, folders.subject, threads,
                                     runtime);
  if (auto* f = std::get_if<onnx::Failure>(&opened))
    return CommandError(CommandError::Kind::Unavailable, "OCR model " + entry.file + " could not be opened: " + f->text);
  if (auto* e = std::get_if<CommandError>(&opened)) return *e;
  return std::move(std::get<subject::OpenedSession>(opened));
}

Box detect(OcrState& state, const Folders& folders, const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h,
           int threads, onnx::RunOptions& options) {
  std::optional<std::vector<float>> map;
  {
    // Covers opening and running only; the map is moved out, so ink_box works after the lock is
    // free.
    SlotGuard held(state.detector);
    if (ensure_open(state.detector, state.manifest().models.ocrDetection, folders, threads, state.runtime()))
      return whole_crop(w, h);
    const std::size_t pw = padded_side(w), ph = padded_side(h);
    const std::vector<float> input = detector_input(rgba, w, h);
    auto outputs = run_first(*state.detector.open->session, {1, 3, side(ph), side(pw)}, input, options);
    // The size check is what lets ink_box index pw × ph values without looking at the map's
    // length.
    if (auto* o = std::get_if<onnx::Outputs>(&outputs); o && !o->empty() && !o->front().error &&
                                                        o->front().values.size() == pw * ph)
      map = std::move(o->front().values);
  }
  return map ? ink_box(*map, w, h) : whole_crop(w, h);
}

std::variant<Reading, CommandError> read_text(OcrState& state, const Folders& folders, const std::uint8_t* rgba,
                                              std::uint32_t w, std::uint32_t h, int threads) {
  auto engine = state.runtime().ensure(folders.subject);
  if (auto* e = std::get_if<CommandError>(&engine)) return *e;
  auto made = std::get<onnx::Engine*>(engine)->new_run_options();
  if (auto* f = std::get_if<onnx::Failure>(&made)) return failed(f->text);
  // `made` owns the options until read_text returns, so the reference holds for both runs.
  onnx::RunOptions& options = *std::get<std::shared_ptr<onnx::RunOptions>>(made);

  // detect has given up its lock on return, so the recognizer's is never taken while the
  // detector's is held.
  const Box box = detect(state, folders, rgba, w, h, threads, options);

  SlotGuard held(state.recognizer);
  if (auto e = ensure_open(state.recognizer, state.manifest().models.ocrRecognitionEn, folders, threads,
                           state.runtime()))
    return *e;
  const std::uint64_t strip = strip_width(box.width, box.height);
  const std::vector<float> input = recognizer_input(rgba, w, box, strip);
  auto outputs = run_first(*state.recognizer.open->session, {1, 3, kStripHeight, side(strip)}, input, options);
  if (auto* f = std::get_if<onnx::Failure>(&outputs)) return failed(f->text);
  auto& answered = std::get<onnx::Outputs>(outputs);
  if (answered.empty()) return failed("recognizer has no output");
  onnx::Output& scores = answered.front();
  if (scores.error) return failed(*scores.error);
  auto shape = steps_and_classes(scores.shape, scores.values.size());
  if (auto* e = std::get_if<CommandError>(&shape)) return *e;
  return ctc_decode(scores.values, std::get<StepsAndClasses>(shape));
}

}  // namespace quillora_lib::ocr
