#include "ai/models.hpp"

#include "model_files/model_files.hpp"

namespace quillora_lib::ai::models {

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

Manifest parse_manifest(const std::string& text) {
  Json j = Json::parse(text);
  const Json& models = j.at("models");
  Manifest out;
  for (AiModelKind kind : kAllKinds) out.models[index_of(kind)] = parse_entry(models.at(manifest_key(kind)));
  return out;
}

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
  if (auto* e = std::get_if<CommandError>(&opened)) return *e;
  if (auto* f = std::get_if<onnx::Failure>(&opened))
    return CommandError(CommandError::Kind::Unavailable,
                        std::string(display_name(kind)) + " could not be opened: " + f->text);
  return std::move(std::get<subject::OpenedSession>(opened));
}

}  // namespace quillora_lib::ai::models
