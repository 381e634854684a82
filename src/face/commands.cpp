/*
 * Answers a face request by checking its header and body size, then running the planned detectors
 * in order and joining their output bytes. The checks come before the models lock, so a malformed
 * request neither waits for a running job nor starts a load. Under that lock the detectors are
 * loaded if needed, and they stay in the shared state until face_release drops them. The
 * registered handlers turn results and exceptions into replies.
 */
#include "face/commands.hpp"

#include <cstring>

namespace quillora_lib::face {

namespace {

CommandError invalid(const std::string& message) { return CommandError(CommandError::Kind::Invalid, message); }

// An empty value passes here; parse_plan then refuses it as an unknown name.
bool header_text(const std::string& value) {
  for (unsigned char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return true;
}

// With the models lock held: the loaded detectors, loading them first when
// none are; a failed load is logged once and answered until release.
std::variant<FaceModels*, CommandError> loaded(FaceState& state, const subject::ModelEnvironment& env) {
  if (state.models) return &*state.models;
  std::lock_guard failure_guard(state.failure_lock);
  if (state.failure) return *state.failure;
  auto resources = env.resources();
  // This failure is not remembered, so the next request asks for the folder again.
  if (auto* e = std::get_if<CommandError>(&resources)) return *e;
  const std::string& folder = std::get<std::string>(resources);
  auto models = load(folder + "/subject", folder + "/face", state.manifest(), state.runtime());
  if (auto* e = std::get_if<CommandError>(&models)) {
    env.write_log("[quillora] face models unavailable: " + e->message);
    state.failure = *e;
    return *e;
  }
  state.models.emplace(std::move(std::get<FaceModels>(models)));
  return &*state.models;
}

}  // namespace

std::variant<Bytes, CommandError> face_run(FaceState& state, const subject::ModelEnvironment& env,
                                           const CommandRequest& request) {
  if (!request.raw) return invalid("expected raw tensor bytes");
  auto header = request.header("x-ql-plan");
  if (!header || !header_text(*header)) return invalid("missing x-ql-plan header");
  auto parsed = parse_plan(*header);
  if (auto* e = std::get_if<CommandError>(&parsed)) return *e;
  const std::vector<Model>& plan = std::get<std::vector<Model>>(parsed);
  const Manifest& manifest = state.manifest();
  std::size_t floats = 0;
  for (Model m : plan) floats += manifest.entry(m).input_floats();
  // This check keeps every slice copied in the loop below inside the body. A plan naming a
  // 128-pixel detector twice needs 2 × 3 × 128 × 128 × 4 = 393,216 bytes.
  if (request.body.size() != floats * sizeof(float)) return invalid("face input bytes do not match the plan");

  // Held to the end of the last run, so face_release cannot free the detectors in the middle of a
  // job.
  std::lock_guard models_guard(state.models_lock);
  auto models = loaded(state, env);
  if (auto* e = std::get_if<CommandError>(&models)) return *e;
  Bytes answer;
  std::vector<float> input;
  std::size_t offset = 0;
  for (Model m : plan) {
    std::size_t count = manifest.entry(m).input_floats();
    input.resize(count);
    // The body is little-endian like this machine; copying also aligns it.
    std::memcpy(input.data(), request.body.data() + offset, count * sizeof(float));
    offset += count * sizeof(float);
    auto out = std::get<FaceModels*>(models)->run(m, input.data(), count);
    if (auto* e = std::get_if<CommandError>(&out)) return *e;
    const auto& values = std::get<std::vector<float>>(out);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    answer.insert(answer.end(), bytes, bytes + values.size() * sizeof(float));
  }
  return answer;
}

void face_release(FaceState& state) {
  std::lock_guard models_guard(state.models_lock);
  // Same order as face_run, which reaches the failure lock through loaded; the reverse order could
  // deadlock.
  std::lock_guard failure_guard(state.failure_lock);
  state.models.reset();
  state.failure.reset();
}

void register_face_commands(Dispatcher& dispatcher, FaceState& state, subject::ModelEnvironment env) {
  // The state is captured by reference and must outlive this handler, while env is copied into it.
  dispatcher.add("face_run", CommandMode::Async, [&state, env](const CommandRequest& request) {
    std::variant<Bytes, CommandError> result =
        CommandError(CommandError::Kind::Failed, "the face finder stopped unexpectedly");
    try {
      // An exception here leaves the preset failure in result, so the caller still gets a reply.
      result = face_run(state, env, request);
    } catch (...) {
    }
    if (auto* e = std::get_if<CommandError>(&result)) return CommandReply::failure(e->to_json());
    return CommandReply::raw(std::move(std::get<Bytes>(result)));
  });
  dispatcher.add("face_release", CommandMode::Async, [&state](const CommandRequest&) {
    try {
      face_release(state);
    } catch (...) {
      return CommandReply::failure(
          CommandError(CommandError::Kind::Failed, "could not release the face models").to_json());
    }
    return CommandReply::value(nullptr);
  });
}

}  // namespace quillora_lib::face
