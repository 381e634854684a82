/*
 * Carries one picture from a command request to a mask frame: parse it, wait for the model, load
 * it if need be, run it and encode the answer, sending progress on the way. Jobs take turns on the
 * state's model lock, while the record of the running job sits behind its own lock, so a new
 * request or a cancellation can reach a job that holds the model. A load failure is kept in the
 * state and answered to later jobs until a release clears it. Where both are held, the failure
 * lock is taken inside the model lock.
 */
#include "subject/commands.hpp"

#include <charconv>
#include <string>
#include <chrono>

#include "subject/prep.hpp"

namespace quillora_lib::subject {

namespace {

CommandError cancelled() { return {CommandError::Kind::Cancelled, "cancelled"}; }

// The fraction as a 32-bit float in its shortest decimal form: 0.05, never
// the double nearest to 0.05f.
Json shortest(float fraction) {
  // The longest shortest form of a float, such as -1.17549435e-38, has 15 characters, so the
  // buffer can't run out and the error code needs no look.
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, fraction).ptr;
  // Starts as the plain widening, which from_chars leaves in place should it fail.
  double value = fraction;
  std::from_chars(text, end, value);  // both ignore the locale's decimal sign
  return Json(value);
}

void progress(const ModelEnvironment& env, std::uint32_t job, const char* stage, float fraction) {
  if (!env.events) return;
  Json payload = Json::object();
  payload["job"] = job;
  payload["stage"] = stage;
  payload["fraction"] = shortest(fraction);
  try {
    env.events->emit(kProgressEvent, payload);
  } catch (...) {
    // Progress is a courtesy; the job goes on without it.
  }
}

// With the model lock held: the loaded model, or why there is none.
std::optional<CommandError> ensure_model(SubjectState& state, const ModelEnvironment& env, std::uint32_t job) {
  // The caller's lock makes this test and the load below one step, so two jobs can't both load.
  if (state.model) return std::nullopt;
  {
    // Held only for the look, not through the slow load that follows.
    std::lock_guard lock(state.open_failure_lock);
    if (state.open_failure) return *state.open_failure;
  }
  progress(env, job, "loading", 0.1f);
  auto folder = env.resources();
  // A missing folder is answered but not remembered, so the next job asks for it again, unlike a
  // failed load.
  if (auto* e = std::get_if<CommandError>(&folder)) return *e;
  const int threads = env.thread_count();
  const auto start = std::chrono::steady_clock::now();
  auto loaded = model::load(std::get<std::string>(folder) + "/subject", threads, state.manifest(), state.runtime());
  if (auto* e = std::get_if<CommandError>(&loaded)) {
    env.write_log("[quillora] subject model unavailable: " + e->message);
    std::lock_guard lock(state.open_failure_lock);
    // Later jobs get this same error at once instead of reading the model file again.
    state.open_failure = *e;
    return *e;
  }
  env.write_log("[quillora] subject model loaded in " + std::to_string(elapsed_ms(start)) + " ms (" +
                std::to_string(threads) + " threads)");
  state.model.emplace(std::move(std::get<model::Model>(loaded)));
  return std::nullopt;
}

}  // namespace

// Takes the request by value so that the pixels can be freed midway. Errors come back as values;
// exceptions are left to subject_find, which turns them into a failure reply.
std::variant<std::vector<std::uint8_t>, CommandError> find_job(SubjectState& state, const ModelEnvironment& env,
                                                               PictureRequest request, const CancelFlag& cancel) {
  const std::uint32_t job = request.job;
  progress(env, job, "preparing", 0.05f);
  // Held to the end of the job, so one job at a time uses the model. The job may have waited here
  // for long, hence the look at the flag right after.
  std::lock_guard job_lock(state.model_lock);
  if (cancel->load()) return cancelled();
  if (auto failure = ensure_model(state, env, job)) return *failure;
  model::Model& model = *state.model;

  std::vector<float> input = prep::model_input(request.pixels.data(), request.width, request.height, model.side());
  // Swapping with an empty vector gives the memory back, which clear() need not do; a 3000 × 3000
  // picture takes 36 MB. Width and height stay in the request for the mask.
  std::vector<std::uint8_t>().swap(request.pixels);

  auto run_options = model.new_run_options();
  if (auto* f = std::get_if<onnx::Failure>(&run_options)) return CommandError(CommandError::Kind::Failed, f->text);
  auto shared_options = std::get<std::shared_ptr<onnx::RunOptions>>(run_options);
  // Install first, then read the flag. A cancellation before the install finds no options and only
  // sets the flag, which the next line sees; one after it terminates the options. In the reverse
  // order a cancellation between the two steps would let the whole run go ahead.
  state.running.install_run_options(cancel, shared_options);
  if (cancel->load()) return cancelled();

  progress(env, job, "finding", 0.2f);
  const auto start = std::chrono::steady_clock::now();
  auto output = model.run(input, *shared_options);
  // Read before the output's error: a terminated run may come back as an error, and the caller
  // should hear "cancelled", not "failed". From here on a cancellation no longer stops the job.
  if (cancel->load()) return cancelled();
  if (auto* e = std::get_if<CommandError>(&output)) return *e;
  env.write_log("[quillora] subject found in " + std::to_string(elapsed_ms(start)) + " ms");
  progress(env, job, "finishing", 0.9f);

  prep::SubjectMask mask =
      prep::mask_from_output(std::get<std::vector<float>>(output), model.side(), request.width, request.height);
  progress(env, job, "finishing", 1.0f);
  return prep::encode_response(mask);
}

// Parses before touching the state, so a refused request leaves the running job alone. An accepted
// one replaces whatever job is running.
CommandReply subject_find(SubjectState& state, const ModelEnvironment& env, const CommandRequest& request) {
  auto parsed = parse_request(request);
  if (auto* e = std::get_if<CommandError>(&parsed)) return CommandReply::failure(e->to_json());
  PictureRequest& picture = std::get<PictureRequest>(parsed);
  // Must come before start, which overwrites the record through which the old job's flag is
  // reached.
  state.cancel_running(std::nullopt);
  CancelFlag cancel = state.running.start(picture.job);
  // This answer stands if find_job throws. The exception is swallowed so that finish still runs
  // and the slot isn't left with a dead job.
  std::variant<std::vector<std::uint8_t>, CommandError> result =
      CommandError(CommandError::Kind::Failed, "the subject finder stopped unexpectedly");
  try {
    result = find_job(state, env, std::move(picture), cancel);
  } catch (...) {
  }
  // Does nothing if a newer request has already taken the slot.
  state.running.finish(cancel);
  if (auto* e = std::get_if<CommandError>(&result)) return CommandReply::failure(e->to_json());
  return CommandReply::raw(std::move(std::get<std::vector<std::uint8_t>>(result)));
}

void subject_cancel(SubjectState& state, std::uint32_t job) { state.cancel_running(job); }

void subject_release(SubjectState& state) {
  // Cancelling first keeps the wait for the model lock short; holding that lock means no run is
  // using the model when it is destroyed.
  state.cancel_running(std::nullopt);
  {
    std::lock_guard lock(state.model_lock);
    state.model.reset();
  }
  std::lock_guard lock(state.open_failure_lock);
  state.open_failure.reset();
}

// The handlers hold `state` by reference, so it must outlive them; `env` is copied into the one
// that needs it.
void register_subject_commands(Dispatcher& dispatcher, SubjectState& state, ModelEnvironment env) {
  dispatcher.add("subject_find", CommandMode::Async,
                 [&state, env](const CommandRequest& request) { return subject_find(state, env, request); });
  // Inline: a cancellation must not queue behind the work it stops.
  dispatcher.add("subject_cancel", CommandMode::Sync, [&state](const CommandRequest& request) {
    subject_cancel(state, arg_u32(request, "job"));
    return CommandReply::value(nullptr);
  });
  dispatcher.add("subject_release", CommandMode::Async, [&state](const CommandRequest&) {
    try {
      subject_release(state);
    } catch (...) {
      return CommandReply::failure(CommandError(CommandError::Kind::Failed, "could not release the model").to_json());
    }
    return CommandReply::value(nullptr);
  });
}

}  // namespace quillora_lib::subject
