/*
 * Turns a picture request into model input, runs the model and packs the output into a reply
 * frame. The outline, upscale, removal and prepare bodies share run_tool, which goes through
 * run_model and so holds the models lock only while the model is opened and run; preparing input
 * and encoding the answer happen outside it. Smart selection takes two calls: select_prepare_body
 * stores an embedding in AiState under the job number, and select_mask decodes against it for as
 * long as that number matches.
 */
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
  // run_model calls the lambda before it returns, so capturing locals by reference is sound here.
  // The values leave through the captured variable because a ModelOperation can hand back only an
  // optional error.
  auto failure = run_model(state, env, kind, cancel, [&](onnx::Session& session, onnx::RunOptions& options) {
    auto result = operation(session, entry, options);
    if (auto* e = std::get_if<CommandError>(&result)) return std::optional<CommandError>(*e);
    values = std::move(std::get<Values>(result));
    return std::optional<CommandError>();
  });
  // A run stopped by a cancel may come back with a runtime error; end_failure turns that into
  // "cancelled" once the flag is set.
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
  // The model worked on the prepared input's size, so the mask is brought back to the picture's
  // own width and height, which the frame below announces.
  auto mask = prep::edges_to_mask(std::get<Values>(edges), input.pw, input.ph, input.e, input.f, picture.width,
                                  picture.height);
  return CommandReply::raw(prep::encode(picture.width, picture.height, 1, mask, 0.0f));
}

std::variant<CommandReply, CommandError> upscale_body(AiState& state, const ModelEnvironment& env,
                                                      PictureRequest picture, const CancelFlag& cancel) {
  auto input = prep::rgb_planes_over_white(picture.pixels.data(), picture.width, picture.height);
  // Scales the colour values from 0..255 to 0..1 for the model: 255 becomes 1.0 and 51 becomes
  // 0.2.
  for (float& v : input) v /= 255.0f;
  auto output = run_tool(state, env, AiModelKind::Upscale, cancel,
                         [&](onnx::Session& s, const models::Entry& entry, onnx::RunOptions& o) {
                           return models::upscale(s, entry, input, picture.width, picture.height, o);
                         });
  if (auto* e = std::get_if<CommandError>(&output)) return *e;
  auto rgba = prep::esrgan_output_to_rgba(std::get<Values>(output), picture.pixels.data(), picture.width,
                                          picture.height);
  // The frame is four times as wide and as high as the request: a 100 by 80 picture is answered as
  // 400 by 320 with 4 channels.
  return CommandReply::raw(prep::encode(4 * picture.width, 4 * picture.height, 4, rgba, 0.0f));
}

std::variant<CommandReply, CommandError> remove_object_body(AiState& state, const ModelEnvironment& env,
                                                            PictureRequest picture, const CancelFlag& cancel) {
  // Widening before the multiplication keeps the product out of 32-bit arithmetic, where 70000 *
  // 70000 would wrap.
  const std::size_t n = std::size_t(picture.width) * picture.height;
  const std::uint8_t* rgba = picture.pixels.data();
  // The mask starts right behind the 4-byte pixels, so the body must hold 5 * n bytes. For a 10 by
  // 5 picture n is 50: the pixels take bytes 0 to 199 and the mask bytes 200 to 249.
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
  // The original pixels and the mask go in again beside the model's output, so the request's
  // buffer must stay alive until this call is done.
  auto painted = prep::lama_output_to_rgba(std::get<Values>(output), rgba, mask, picture.width, picture.height,
                                           inputs.e, inputs.f);
  return CommandReply::raw(prep::encode(picture.width, picture.height, 4, painted, 0.0f));
}

std::variant<CommandReply, CommandError> select_prepare_body(AiState& state, const ModelEnvironment& env,
                                                             PictureRequest picture, const CancelFlag& cancel) {
  auto input = prep::sam_encoder_input(picture.pixels.data(), picture.width, picture.height);
  auto embedding = run_tool(state, env, AiModelKind::SelectEncoder, cancel,
                            [&](onnx::Session& s, const models::Entry& entry, onnx::RunOptions& o) {
                              return models::select_encode(s, entry, input, o);
                            });
  if (auto* e = std::get_if<CommandError>(&embedding)) return *e;
  // A cancelled prepare keeps nothing, even when its run got through.
  if (cancel->load()) return CommandError(CommandError::Kind::Cancelled, "cancelled");
  // run_model has already given up the models lock, so this one is taken alone. Storing replaces
  // the earlier picture, whose job number select_mask then refuses; a prepare that failed or was
  // cancelled returned above and leaves the earlier picture in place.
  std::lock_guard lock(state.prepared_lock);
  state.prepared = PreparedPicture{std::move(std::get<Values>(embedding)), picture.width, picture.height, picture.job};
  return CommandReply::value(nullptr);
}

std::variant<CommandReply, CommandError> select_mask(AiState& state, const ModelEnvironment& env,
                                                     std::uint32_t picture, const std::vector<prep::Point>& points,
                                                     const std::optional<prep::Box>& box) {
  // Models before prepared, as the lock order demands. Both stay held to the end: the open session
  // and the embedding are used by reference, so neither a release nor a new prepare may replace
  // them during the decode.
  std::lock_guard models_lock(state.models_lock);
  std::lock_guard prepared_lock(state.prepared_lock);
  if (!state.prepared || state.prepared->picture != picture)
    return CommandError(CommandError::Kind::Invalid, "that picture is not prepared");
  const PreparedPicture& prepared = *state.prepared;
  // The prompt is checked before ensure_open, so bad points or a bad box are refused without
  // loading the decoder.
  auto prompt = prep::sam_prompt(points, box, prepared.width, prepared.height);
  if (auto* e = std::get_if<CommandError>(&prompt)) return *e;
  if (auto failure = ensure_open(state, env, AiModelKind::SelectDecoder)) return *failure;
  auto& open = state.open_models[models::index_of(AiModelKind::SelectDecoder)];
  if (!open || !open->session) return CommandError(CommandError::Kind::Unavailable, "model not loaded");
  // A mask request is never terminated: its run options are nobody else's.
  auto options = open->engine->new_run_options();
  if (auto* f = std::get_if<onnx::Failure>(&options)) return failed_from_ort(*f);
  const auto& p = std::get<prep::Prompt>(prompt);
  auto selection = models::select_decode(*open->session, state.manifest().entry(AiModelKind::SelectDecoder),
                                         prepared.embedding, p.coordinates, p.labels, prepared.width,
                                         prepared.height, *std::get<std::shared_ptr<onnx::RunOptions>>(options));
  if (auto* e = std::get_if<CommandError>(&selection)) return *e;
  const auto& s = std::get<models::Selection>(selection);
  // The mask has the size remembered from the prepare, not one sent with this request. The last
  // value of the frame carries the selection's score, where the other tools put 0.
  return CommandReply::raw(prep::encode(prepared.width, prepared.height, 1, prep::mask_from_logits(s.logits), s.score));
}

}  // namespace quillora_lib::ai
