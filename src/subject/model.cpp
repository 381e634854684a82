/*
 * Reads the model's manifest, opens the session it describes and runs it on prepared tensors.
 * Loading passes the file name and hash from the manifest to the verified opener, then ties the
 * session to the tensor names and side length that each run needs. Errors of the runtime are
 * turned into command errors here.
 */
#include "subject/model.hpp"

#include "model_files/model_files.hpp"

namespace quillora_lib::subject::model {

namespace {

CommandError failed(const std::string& text) { return {CommandError::Kind::Failed, text}; }

}  // namespace

// A missing key or a value of the wrong type throws from the JSON library; the explicit checks
// cover what it would accept. A side of 0 would leave nothing to resample to.
Manifest parse_manifest(const std::string& text) {
  Json j = Json::parse(text);
  const Json& m = j.at("model");
  Manifest out;
  out.model.file = m.at("file").get<std::string>();
  out.model.sha256 = m.at("sha256").get<std::string>();
  out.model.bytes = m.at("bytes").get<std::uint64_t>();
  out.model.input_size = m.at("inputSize").get<std::uint32_t>();
  out.model.input = m.at("input").get<std::string>();
  out.model.output = m.at("output").get<std::string>();
  if (out.model.input_size == 0) throw std::invalid_argument("inputSize must be at least 1");
  out.runtime = j.at("runtime");
  if (!out.runtime.is_object()) throw std::invalid_argument("runtime must be an object");
  return out;
}

const Manifest& MANIFEST() {
  // Initialised once even when threads race; if parsing throws, the next call tries again.
  static const Manifest manifest = model_files::parse_shipped_manifest("subject", parse_manifest);
  return manifest;
}

std::variant<std::vector<float>, CommandError> Model::run(const std::vector<float>& input, onnx::RunOptions& options) {
  const std::size_t plane = side_ * side_;
  // Three planes of side × side: a side of 320 needs 307200 floats.
  if (input.size() != plane * 3) return CommandError(CommandError::Kind::Invalid, "model input has the wrong size");
  const auto s = static_cast<std::int64_t>(side_);
  // The tensor is described by a pointer into `input`, which therefore has to stay unchanged
  // during the run.
  auto result = session_->run({onnx::Input{input_, {1, 3, s, s}, input.data(), input.size()}}, options);
  if (auto* f = std::get_if<onnx::Failure>(&result)) return failed(f->text);
  auto& outputs = std::get<onnx::Outputs>(result);
  for (auto& o : outputs) {
    if (o.name != output_) continue;
    if (o.error) return failed(*o.error);
    // mask_from_output reads side × side values without a check of its own, so the exact count is
    // settled here.
    if (o.values.size() != plane)
      return failed("the model answered " + std::to_string(o.values.size()) + " values, expected " +
                    std::to_string(plane));
    return std::move(o.values);
  }
  return failed("the model has no output named " + output_);
}

std::variant<Model, CommandError> load(const std::string& subject_folder, int threads, const Manifest& manifest,
                                       Runtime& runtime) {
  const ModelEntry& entry = manifest.model;
  auto opened = open_verified_session(subject_folder + "/" + entry.file, entry.sha256, kModelCap, subject_folder,
                                      threads, runtime);
  if (auto* e = std::get_if<CommandError>(&opened)) return *e;
  if (auto* f = std::get_if<onnx::Failure>(&opened))
    return CommandError(CommandError::Kind::Unavailable, "the model could not be opened: " + f->text);
  auto& ready = std::get<OpenedSession>(opened);
  // The model keeps only a pointer to the engine, so the runtime that owns the engine must outlive
  // it.
  return Model(*ready.engine, std::move(ready.session), entry.input, entry.output, entry.input_size);
}

}  // namespace quillora_lib::subject::model
