#include "ai/tools.hpp"

#include "ai/prep.hpp"

namespace quillora_lib::ai {

namespace {

using Values = std::vector<float>;

// Runs `operation` as the kind's model; its values, or the failure after the
// body-ending rule.
template <typename Operation>
std::variant<Values, CommandError> run_tool(AiState& state, const ModelEnvironment& env, AiModelKind kind,
                                            const CancelFlag& cancel, Operation operation) {
  const models::Entry& entry = state.manifest().entry(kind);
  Values values;
  auto failure = run_model(state, env, kind, cancel, [&](onnx::Session& session, onnx::RunOptions& options) {
    auto result = operation(session, entry, options);
    if (auto* e = std::get_if<CommandError>(&result)) return std::optional<CommandError>(*e);
    values = std::move(std::get<Values>(result));
    return std::optional<CommandError>();
  });
  if (failure) return end_failure(*failure, cancel);
  return values;
}

}  // namespace

std::variant<CommandReply, CommandError> outline_body(AiState& state, const ModelEnvironment& env,
                                                      PictureRequest picture, const CancelFlag& cancel) {
  auto input = prep::teed_input(picture.pixels.data(), picture.width, picture.height);
  auto edges = run_tool(state, env, AiModelKind::Outline, cancel,
                        [&](onnx::Session& s, const models::Entry& entry, onnx::RunOptions& o) {
                          return models::outline(s, entry, input.values, input.pw, input.ph, o);
                        });
  if (auto* e = std::get_if<CommandError>(&edges)) return *e;
  auto mask = prep::edges_to_mask(std::get<Values>(edges), input.pw, input.ph, input.e, input.f, picture.width,
                                  picture.height);
  return CommandReply::raw(prep::encode(picture.width, picture.height, 1, mask, 0.0f));
}

std::variant<CommandReply, CommandError> upscale_body(AiState& state, const ModelEnvironment& env,
                                                      PictureRequest picture, const CancelFlag& cancel) {
  auto input = prep::rgb_planes_over_white(picture.pixels.data(), picture.width, picture.height);
  for (float& v : input) v /= 255.0f;
  auto output = run_tool(state, env, AiModelKind::Upscale, cancel,
                         [&](onnx::Session& s, const models::Entry& entry, onnx::RunOptions& o) {
                           return models::upscale(s, entry, input, picture.width, picture.height, o);
                         });
  if (auto* e = std::get_if<CommandError>(&output)) return *e;
  auto rgba = prep::esrgan_output_to_rgba(std::get<Values>(output), picture.pixels.data(), picture.width,
                                          picture.height);
  return CommandReply::raw(prep::encode(4 * picture.width, 4 * picture.height, 4, rgba, 0.0f));
}

std::variant<CommandReply, CommandError> remove_object_body(AiState& state, const ModelEnvironment& env,
                                                            PictureRequest picture, const CancelFlag& cancel) {
  const std::size_t n = std::size_t(picture.width) * picture.height;
  const std::uint8_t* rgba = picture.pixels.data();
  const std::uint8_t* mask = rgba + 4 * n;
  std::vector<std::uint8_t> unchanged(rgba, rgba + 4 * n);
  auto inputs = prep::lama_inputs(rgba, mask, picture.width, picture.height);
  // Nothing marked: nothing to paint, and no model is opened for it.
  if (inputs.marked == 0) return CommandReply::raw(prep::encode(picture.width, picture.height, 4, unchanged, 0.0f));
  auto output = run_tool(state, env, AiModelKind::RemoveObject, cancel,
                         [&](onnx::Session& s, const models::Entry& entry, onnx::RunOptions& o) {
                           return models::remove_object(s, entry, inputs.image, inputs.mask, o);
                         });
  if (auto* e = std::get_if<CommandError>(&output)) return *e;
  auto painted = prep::lama_output_to_rgba(std::get<Values>(output), rgba, mask, picture.width, picture.height,
                                           inputs.e, inputs.f);
  return CommandReply::raw(prep::encode(picture.width, picture.height, 4, painted, 0.0f));
}

}  // namespace quillora_lib::ai
