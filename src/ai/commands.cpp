/*
 * Registers the image tools with the dispatcher and turns what they return into replies. The four
 * picture tools share one path: the request is parsed, the running job is cancelled, a new one is
 * started, the tool's body runs, the job is finished and the result becomes a reply. The mask
 * command reads JSON arguments instead, names its picture by number and starts no job here. A
 * CommandError becomes a failure reply, while an ArgumentError thrown as arguments are read passes
 * on to the dispatcher. The handlers refer to one shared AiState, which must outlive them.
 */
#include "ai/commands.hpp"

#include "ai/tools.hpp"

namespace quillora_lib::ai {

CommandReply picture_command(AiState& state, const ModelEnvironment& env, const CommandRequest& request,
                             std::uint32_t largest_side, std::uint32_t extra, const PictureBody& body) {
  // Parsing comes first, so a malformed request is refused without disturbing the job that is
  // running.
  auto parsed = parse_picture(request, largest_side, extra);
  if (auto* e = std::get_if<CommandError>(&parsed)) return CommandReply::failure(e->to_json());
  PictureRequest& picture = std::get<PictureRequest>(parsed);
  // nullopt names no particular job, whereas ai_cancel passes a number. The order matters:
  // cancelling after start() would hit the new job itself.
  state.cancel_running(std::nullopt);
  // The job number is read here, before the picture is moved into the body.
  CancelFlag cancel = state.running.start(picture.job);
  // The result starts as a failure. If the body throws, the assignment does not happen, the
  // exception is swallowed and this message is what the caller gets.
  std::variant<CommandReply, CommandError> result =
      CommandError(CommandError::Kind::Failed, "the AI tool stopped unexpectedly");
  try {
    result = body(state, env, std::move(picture), cancel);
  } catch (...) {
  }
  // Reached after a normal return and after an exception alike, so a failed tool does not leave
  // its job marked as running.
  state.running.finish(cancel);
  if (auto* e = std::get_if<CommandError>(&result)) return CommandReply::failure(e->to_json());
  return std::move(std::get<CommandReply>(result));
}

void ai_cancel(AiState& state, std::uint32_t job) { state.cancel_running(job); }

namespace {

// Takes whole numbers as well as fractions and narrows them to float. `what` is the argument named
// in the error, so a bad coordinate is reported under "points" or "rect".
float number(const CommandRequest& request, const Json& v, const char* what) {
  if (!v.is_number()) throw ArgumentError(request.name, what, "expected a number");
  return static_cast<float>(v.get<double>());
}

// Accepts two spellings of the same point: [12, 30.5, true] and {"x": 12, "y": 30.5, "keep":
// true}. `keep` must be a real boolean, so 1 is refused. An array needs exactly three items, while
// further members of an object are ignored.
prep::Point read_point(const CommandRequest& request, const Json& p) {
  if (p.is_array()) {
    if (p.size() != 3 || !p[2].is_boolean()) throw ArgumentError(request.name, "points", "expected [x, y, keep]");
    return {number(request, p[0], "points"), number(request, p[1], "points"), p[2].get<bool>()};
  }
  if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p.contains("keep") || !p.at("keep").is_boolean())
    throw ArgumentError(request.name, "points", "expected {x, y, keep}");
  return {number(request, p.at("x"), "points"), number(request, p.at("y"), "points"), p.at("keep").get<bool>()};
}

}  // namespace

SelectMaskArguments read_select_mask(const CommandRequest& request) {
  SelectMaskArguments a;
  a.picture = arg_u32(request, "picture");
  // The list itself is required, but it may be empty.
  if (!request.args.contains("points") || !request.args.at("points").is_array())
    throw ArgumentError(request.name, "points", "expected a list of points");
  for (const Json& p : request.args.at("points")) a.points.push_back(read_point(request, p));
  // A missing rect and a null one mean the same: the box stays unset.
  if (request.args.contains("rect") && !request.args.at("rect").is_null()) {
    const Json& r = request.args.at("rect");
    if (!r.is_array() || r.size() != 4) throw ArgumentError(request.name, "rect", "expected [x0, y0, x1, y1]");
    a.box = prep::Box{number(request, r[0], "rect"), number(request, r[1], "rect"), number(request, r[2], "rect"),
                      number(request, r[3], "rect")};
  }
  return a;
}

void register_ai_commands(Dispatcher& dispatcher, AiState& state, ModelEnvironment env) {
  auto picture_tool = [&dispatcher, &state, env](const char* name, std::uint32_t largest_side, std::uint32_t extra,
                                                 PictureBody body) {
    // The handler runs long after this function has returned, so it holds its own copies of env,
    // the limits and the body; only the state is held by reference.
    dispatcher.add(name, CommandMode::Async, [&state, env, largest_side, extra, body](const CommandRequest& request) {
      return picture_command(state, env, request, largest_side, extra, body);
    });
  };
  picture_tool("ai_select_prepare", subject::kLargestSide, 0, select_prepare_body);
  picture_tool("ai_outline", subject::kLargestSide, 0, outline_body);
  picture_tool("ai_upscale", kUpscaleLargestSide, 0, upscale_body);
  picture_tool("ai_remove_object", subject::kLargestSide, 1, remove_object_body);
  dispatcher.add("ai_select_mask", CommandMode::Async, [&state, env](const CommandRequest& request) {
    // Read outside the try block, so an ArgumentError keeps its own message and is not replaced by
    // the general one below.
    SelectMaskArguments args = read_select_mask(request);
    // Checked before any mask work starts; a list of exactly kMaxPoints is still accepted.
    if (args.points.size() > prep::kMaxPoints)
      return CommandReply::failure(CommandError(CommandError::Kind::Invalid, "too many points").to_json());
    // As in picture_command, a failure set in advance remains as the answer if select_mask throws.
    std::variant<CommandReply, CommandError> result =
        CommandError(CommandError::Kind::Failed, "Smart Select stopped unexpectedly");
    try {
      result = select_mask(state, env, args.picture, args.points, args.box);
    } catch (...) {
    }
    if (auto* e = std::get_if<CommandError>(&result)) return CommandReply::failure(e->to_json());
    return std::move(std::get<CommandReply>(result));
  });
  // Inline: a cancellation must not queue behind the work it stops.
  dispatcher.add("ai_cancel", CommandMode::Sync, [&state](const CommandRequest& request) {
    ai_cancel(state, arg_u32(request, "job"));
    return CommandReply::value(nullptr);
  });
  dispatcher.add("ai_release", CommandMode::Async, [&state](const CommandRequest&) {
    // Whatever release() throws is answered with one fixed message, so the exception does not
    // leave the handler.
    try {
      release(state);
    } catch (...) {
      return CommandReply::failure(
          CommandError(CommandError::Kind::Failed, "could not release the AI models").to_json());
    }
    return CommandReply::value(nullptr);
  });
}

}  // namespace quillora_lib::ai
