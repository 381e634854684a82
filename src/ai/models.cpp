/*
 * Looks up a model's manifest entry, opens its session and runs it on flat arrays of floats. The
 * entry gives open() the file name and hash, and later gives the run functions the input and
 * output names. Those functions check array sizes before the session runs and output sizes after
 * it. Manifest parsing reports trouble by throwing, while opening and running answer with a
 * CommandError.
 */
#include "ai/models.hpp"

#include "model_files/model_files.hpp"

namespace quillora_lib::ai::models {

// A new kind needs a case here and in manifest_key, plus a place in kAllKinds: a kind without a
// case falls through to the empty string after the switch.
const char* display_name(AiModelKind kind) {
  switch (kind) {
    case AiModelKind::SelectEncoder: return "Smart Select (picture)";
    case AiModelKind::SelectDecoder: return "Smart Select (click)";
    case AiModelKind::Outline: return "Outline";
    case AiModelKind::Upscale: return "Sharpen small artwork";
    case AiModelKind::RemoveObject: return "Remove object";
  }
  return "";
}

const char* manifest_key(AiModelKind kind) {
  switch (kind) {
    case AiModelKind::SelectEncoder: return "selectEncoder";
    case AiModelKind::SelectDecoder: return "selectDecoder";
    case AiModelKind::Outline: return "outline";
    case AiModelKind::Upscale: return "upscale";
    case AiModelKind::RemoveObject: return "removeObject";
  }
  return "";
}

Entry parse_entry(const Json& e) {
  Entry out;
  out.file = e.at("file").get<std::string>();
  out.sha256 = e.at("sha256").get<std::string>();
  out.bytes = e.at("bytes").get<std::uint64_t>();
  out.inputs = e.at("inputs").get<std::vector<std::string>>();
  out.outputs = e.at("outputs").get<std::vector<std::string>>();
  out.license = e.at("license").get<std::string>();
  return out;
}

// Walks kAllKinds rather than the text, so a missing kind throws, extra models are ignored, and
// each entry lands in the slot that Manifest::entry() reads.
Manifest parse_manifest(const std::string& text) {
  Json j = Json::parse(text);
  const Json& models = j.at("models");
  Manifest out;
  for (AiModelKind kind : kAllKinds) out.models[index_of(kind)] = parse_entry(models.at(manifest_key(kind)));
  return out;
}

// A function-local static is initialised once even when several threads arrive together; if
// parsing throws, nothing is kept and the next call tries again.
const Manifest& MANIFEST() {
  static const Manifest manifest = model_files::parse_shipped_manifest("ai", parse_manifest);
  return manifest;
}

std::variant<OpenModel, CommandError> open(const std::string& subject_folder, const std::string& ai_folder,
                                           AiModelKind kind, int threads, const Manifest& manifest,
                                           subject::Runtime& runtime) {
  const Entry& entry = manifest.entry(kind);
  auto opened = subject::open_verified_session(ai_folder + "/" + entry.file, entry.sha256, kModelCap, subject_folder,
                                               threads, runtime);
  // A CommandError passes through as it is; a runtime failure gets the display name put in front
  // and becomes Unavailable.
  if (auto* e = std::get_if<CommandError>(&opened)) return *e;
  if (auto* f = std::get_if<onnx::Failure>(&opened))
    return CommandError(CommandError::Kind::Unavailable,
                        std::string(display_name(kind)) + " could not be opened: " + f->text);
  return std::move(std::get<subject::OpenedSession>(opened));
}

// Moves the values out of the matching output, so each name can be asked for once per run: a
// second call would find an empty vector and report 0 values.
std::variant<std::vector<float>, CommandError> output_values(onnx::Outputs& outputs, const std::string& name,
                                                             std::size_t expected) {
  for (auto& o : outputs) {
    if (o.name != name) continue;
    if (o.error) return CommandError(CommandError::Kind::Failed, *o.error);
    if (o.values.size() != expected)
      return CommandError(CommandError::Kind::Failed, name + ": " + std::to_string(o.values.size()) +
                                                          " values, expected " + std::to_string(expected));
    return std::move(o.values);
  }
  return CommandError(CommandError::Kind::Failed, "the model has no output named " + name);
}

namespace {

// Shared path of the models with a single answer: one run, then only the first output named in the
// entry is read, which must hold exactly `expected` values.
std::variant<std::vector<float>, CommandError> run_for(onnx::Session& session, const Entry& entry,
                                                       const std::vector<onnx::Input>& inputs, std::size_t expected,
                                                       onnx::RunOptions& options) {
  auto result = session.run(inputs, options);
  if (auto* f = std::get_if<onnx::Failure>(&result)) return CommandError(CommandError::Kind::Failed, f->text);
  const std::string name = entry.outputs.empty() ? std::string() : entry.outputs[0];
  return output_values(std::get<onnx::Outputs>(result), name, expected);
}

std::string input_name(const Entry& entry, std::size_t i) { return i < entry.inputs.size() ? entry.inputs[i] : ""; }

CommandError wrong_size(const char* what) {
  return CommandError(CommandError::Kind::Invalid, std::string(what) + " input has the wrong size");
}

}  // namespace

std::variant<std::vector<float>, CommandError> outline(onnx::Session& session, const Entry& entry,
                                                       const std::vector<float>& input, std::size_t pw,
                                                       std::size_t ph, onnx::RunOptions& options) {
  // The padding in teed_input provides the multiples of 16. For pw 1024 and ph 688 the input holds
  // 3 × 1024 × 688 = 2,113,536 values and the answer one value per padded pixel, 704,512.
  if (pw % 16 != 0 || ph % 16 != 0 || input.size() != 3 * pw * ph) return wrong_size("Outline");
  // Height goes before width because the planes are stored row by row; swapping them would keep
  // the value count and so pass the size checks unnoticed.
  const onnx::Shape shape = {1, 3, static_cast<std::int64_t>(ph), static_cast<std::int64_t>(pw)};
  return run_for(session, entry, {{input_name(entry, 0), shape, input.data(), input.size()}}, pw * ph, options);
}

std::variant<std::vector<float>, CommandError> upscale(onnx::Session& session, const Entry& entry,
                                                       const std::vector<float>& input, std::size_t width,
                                                       std::size_t height, onnx::RunOptions& options) {
  if (input.size() != 3 * width * height) return wrong_size("upscale");
  const onnx::Shape shape = {1, 3, static_cast<std::int64_t>(height), static_cast<std::int64_t>(width)};
  // 48 is 3 planes times 4 × 4 pixels for each input pixel: a 100 × 50 picture gives 15,000 values
  // and gets back 240,000, which is 3 × 400 × 200.
  return run_for(session, entry, {{input_name(entry, 0), shape, input.data(), input.size()}}, 48 * width * height,
                 options);
}

std::variant<std::vector<float>, CommandError> remove_object(onnx::Session& session, const Entry& entry,
                                                             const std::vector<float>& image,
                                                             const std::vector<float>& mask,
                                                             onnx::RunOptions& options) {
  constexpr std::size_t frame = 512 * 512;
  // The counts are fixed at 786,432 image and 262,144 mask values, so the picture must be brought
  // into this frame first, as lama_inputs does.
  if (image.size() != 3 * frame || mask.size() != frame) return wrong_size("Remove object");
  return run_for(session, entry,
                 {{input_name(entry, 0), {1, 3, 512, 512}, image.data(), image.size()},
                  {input_name(entry, 1), {1, 1, 512, 512}, mask.data(), mask.size()}},
                 3 * frame, options);
}

std::variant<std::vector<float>, CommandError> select_encode(onnx::Session& session, const Entry& entry,
                                                             const std::vector<float>& input,
                                                             onnx::RunOptions& options) {
  // Takes the layout sam_encoder_input makes; the 1,048,576 values that come back are the
  // embedding size select_decode insists on.
  if (input.size() != 3 * 1024 * 1024) return wrong_size("Smart Select");
  return run_for(session, entry, {{input_name(entry, 0), {1, 3, 1024, 1024}, input.data(), input.size()}},
                 256 * 64 * 64, options);
}

std::variant<Selection, CommandError> select_decode(onnx::Session& session, const Entry& entry,
                                                    const std::vector<float>& embedding,
                                                    const std::vector<float>& coordinates,
                                                    const std::vector<float>& labels, std::size_t width,
                                                    std::size_t height, onnx::RunOptions& options) {
  // Each label owns two coordinates, x then y, so 3 labels need 6 values.
  if (labels.empty() || embedding.size() != 256 * 64 * 64 || coordinates.size() != 2 * labels.size())
    return CommandError(CommandError::Kind::Invalid, "Smart Select prompt has the wrong size");
  const auto n = static_cast<std::int64_t>(labels.size());
  // The mask input is all zeros and has_mask is 0, which tells the decoder that no earlier mask is
  // given. The inputs hold pointers to these locals, so they must live until run() returns.
  const std::vector<float> no_mask(256 * 256, 0.0f);
  const float has_mask = 0.0f;
  // Height first, then width, in the picture's own pixels rather than the encoder's frame: this is
  // why width × height logits are expected below.
  const float size[2] = {static_cast<float>(height), static_cast<float>(width)};
  const std::vector<onnx::Input> inputs = {
      {input_name(entry, 0), {1, 256, 64, 64}, embedding.data(), embedding.size()},
      {input_name(entry, 1), {1, n, 2}, coordinates.data(), coordinates.size()},
      {input_name(entry, 2), {1, n}, labels.data(), labels.size()},
      {input_name(entry, 3), {1, 1, 256, 256}, no_mask.data(), no_mask.size()},
      {input_name(entry, 4), {1}, &has_mask, 1},
      {input_name(entry, 5), {2}, size, 2},
  };
  // Runs the session directly instead of through run_for, because two outputs are needed from the
  // same run.
  auto result = session.run(inputs, options);
  if (auto* f = std::get_if<onnx::Failure>(&result)) return CommandError(CommandError::Kind::Failed, f->text);
  auto& outputs = std::get<onnx::Outputs>(result);
  auto name = [&](std::size_t i) { return i < entry.outputs.size() ? entry.outputs[i] : std::string(); };
  auto logits = output_values(outputs, name(0), width * height);
  if (auto* e = std::get_if<CommandError>(&logits)) return *e;
  auto score = output_values(outputs, name(1), 1);
  if (auto* e = std::get_if<CommandError>(&score)) return *e;
  return Selection{std::move(std::get<std::vector<float>>(logits)), std::get<std::vector<float>>(score)[0]};
}

}  // namespace quillora_lib::ai::models
