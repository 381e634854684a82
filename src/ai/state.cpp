/*
 * Opens AI models on first use and runs one operation at a time on them. run_model takes the
 * models lock, has ensure_open fill the kind's slot, has run_options_for tie the run to the job's
 * cancel flag, and then calls the operation. A failed load is kept in AiState, so later requests
 * get the same error without another load until release clears it.
 */
#include "ai/state.hpp"

#include <chrono>

namespace quillora_lib::ai {

namespace {

CommandError cancelled() { return {CommandError::Kind::Cancelled, "cancelled"}; }

}  // namespace

std::variant<ResourceFolders, CommandError> resource_folders(const ModelEnvironment& env) {
  auto folder = env.resources();
  if (auto* e = std::get_if<CommandError>(&folder)) return *e;
  const std::string& root = std::get<std::string>(folder);
  return ResourceFolders{root + "/subject", root + "/ai"};
}

CommandError failed_from_ort(const onnx::Failure& failure) { return {CommandError::Kind::Failed, failure.text}; }

std::optional<CommandError> ensure_open(AiState& state, const ModelEnvironment& env, AiModelKind kind) {
  const std::size_t slot = models::index_of(kind);
  if (state.open_models[slot]) return std::nullopt;
  {
    // Held only for this look: the failure branch below locks the same mutex again, and one thread
    // cannot lock a std::mutex twice.
    std::lock_guard lock(state.open_failures_lock);
    if (state.open_failures[slot]) return *state.open_failures[slot];
  }
  auto folders = resource_folders(env);
  // An error from the resource folder is returned but not remembered, so the next request asks for
  // the folder again.
  if (auto* e = std::get_if<CommandError>(&folders)) return *e;
  const int threads = env.thread_count();
  const auto start = std::chrono::steady_clock::now();
  const auto& f = std::get<ResourceFolders>(folders);
  auto opened = models::open(f.subject, f.ai, kind, threads, state.manifest(), state.runtime());
  const std::string name = models::display_name(kind);
  if (auto* e = std::get_if<CommandError>(&opened)) {
    env.write_log("[quillora] " + name + " unavailable: " + e->message);
    std::lock_guard lock(state.open_failures_lock);
    state.open_failures[slot] = *e;
    return *e;
  }
  env.write_log("[quillora] " + name + " model loaded in " + std::to_string(subject::elapsed_ms(start)) + " ms (" +
                std::to_string(threads) + " threads)");
  state.open_models[slot] = std::move(std::get<models::OpenModel>(opened));
  return std::nullopt;
}

std::variant<std::shared_ptr<onnx::RunOptions>, CommandError> run_options_for(AiState& state, AiModelKind kind,
                                                                             const CancelFlag& cancel) {
  const auto& open = state.open_models[models::index_of(kind)];
  if (!open) return CommandError(CommandError::Kind::Unavailable, "model not loaded");
  auto options = open->engine->new_run_options();
  if (auto* f = std::get_if<onnx::Failure>(&options)) return failed_from_ort(*f);
  auto shared = std::get<std::shared_ptr<onnx::RunOptions>>(options);
  // Install first, then read the flag: a cancel that came before the options were in place is
  // caught by the check, and a later one can reach them through the running slot. The other order
  // would leave a gap between the two.
  state.running.install_run_options(cancel, shared);
  if (cancel->load()) return cancelled();
  return shared;
}

std::optional<CommandError> run_model(AiState& state, const ModelEnvironment& env, AiModelKind kind,
                                      const CancelFlag& cancel, const ModelOperation& operation) {
  std::lock_guard lock(state.models_lock);
  // The job may have waited for the lock behind another run; if it was cancelled meanwhile, it
  // leaves before a model is opened.
  if (cancel->load()) return cancelled();
  if (auto failure = ensure_open(state, env, kind)) return failure;
  auto options = run_options_for(state, kind, cancel);
  if (auto* e = std::get_if<CommandError>(&options)) return *e;
  auto& open = state.open_models[models::index_of(kind)];
  if (!open || !open->session) return CommandError(CommandError::Kind::Unavailable, "model not loaded");
  const auto start = std::chrono::steady_clock::now();
  auto result = operation(*open->session, *std::get<std::shared_ptr<onnx::RunOptions>>(options));
  env.write_log("[quillora] " + std::string(models::display_name(kind)) + " ran in " +
                std::to_string(subject::elapsed_ms(start)) + " ms");
  return result;
}

CommandError end_failure(const CommandError& failure, const CancelFlag& cancel) {
  // A null flag counts as not cancelled, so the failure goes back as it is.
  return cancel && cancel->load() ? cancelled() : failure;
}

void release(AiState& state) {
  // Cancelling comes before the models lock, which a running operation holds until it returns. The
  // locks below are taken one after another, never nested.
  state.cancel_running(std::nullopt);
  {
    std::lock_guard lock(state.models_lock);
    for (auto& slot : state.open_models) slot.reset();
  }
  {
    std::lock_guard lock(state.prepared_lock);
    state.prepared.reset();
  }
  std::lock_guard lock(state.open_failures_lock);
  for (auto& slot : state.open_failures) slot.reset();
}

}  // namespace quillora_lib::ai
