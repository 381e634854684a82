/*
 * Sets up ONNX Runtime from a verified file and opens verified model sessions on it. The runtime
 * is set up at most once per Runtime object, on the first session that needs it, and the outcome
 * is kept, good or bad. The platform key picks the runtime's file and hash from the manifest.
 */
#include "subject/runtime.hpp"

#include <sched.h>

#include <algorithm>

#include "model_files/model_files.hpp"
#include "subject/model.hpp"

namespace quillora_lib::subject {

// A missing platform and a malformed entry give the same empty answer, which init_runtime reports
// as nothing pinned.
std::optional<RuntimeEntry> runtime_entry(const Json& runtime, const std::string& platform_key) {
  if (!runtime.is_object() || !runtime.contains(platform_key)) return std::nullopt;
  const Json& entry = runtime.at(platform_key);
  if (!entry.is_object() || !entry.contains("file") || !entry.contains("sha256") || !entry.at("file").is_string() ||
      !entry.at("sha256").is_string())
    return std::nullopt;
  return RuntimeEntry{entry.at("file").get<std::string>(), entry.at("sha256").get<std::string>()};
}

std::variant<std::shared_ptr<onnx::Engine>, CommandError> init_runtime(const std::string& subject_folder,
                                                                       const Json& runtime_manifest,
                                                                       const std::string& platform_key) {
  auto entry = runtime_entry(runtime_manifest, platform_key);
  if (!entry) return CommandError(CommandError::Kind::Unavailable, "no ONNX Runtime is pinned for " + platform_key);
  auto bytes = model_files::read_verified(subject_folder + "/" + entry->file, entry->sha256, kRuntimeCap);
  if (auto* e = std::get_if<CommandError>(&bytes)) return *e;
  auto engine = onnx::load_engine(std::get<model_files::Bytes>(bytes), entry->file);
  if (auto* f = std::get_if<onnx::Failure>(&engine))
    return CommandError(CommandError::Kind::Unavailable, "ONNX Runtime could not be loaded: " + f->text);
  return std::get<std::shared_ptr<onnx::Engine>>(engine);
}

std::variant<onnx::Engine*, CommandError> Runtime::ensure(const std::string& subject_folder) {
  // Callers arriving together wait for the first. Later calls get its outcome, so their folder is
  // not looked at and a failure is not tried again.
  std::call_once(once_, [&] {
    try {
      auto outcome = set_up_(subject_folder);
      if (auto* e = std::get_if<CommandError>(&outcome))
        failure_ = e->message;
      else
        engine_ = std::get<std::shared_ptr<onnx::Engine>>(outcome);
    } catch (const std::exception& e) {
      // Caught inside the call because an exception leaving call_once would let the next caller
      // run the set-up again.
      failure_ = std::string("ONNX Runtime could not be loaded: ") + e.what();
    }
    // Without an engine there must be some text to answer with, even if the error came with an
    // empty message.
    if (!engine_ && failure_.empty()) failure_ = "ONNX Runtime could not be loaded";
  });
  if (engine_) return engine_.get();
  return CommandError(CommandError::Kind::Unavailable, failure_);
}

Runtime& RUNTIME() {
  // The manifest is read inside the callback, so a manifest that throws becomes a stored failure
  // in ensure.
  static Runtime runtime([](const std::string& subject_folder) {
    return init_runtime(subject_folder, model::MANIFEST().runtime, kPlatformKey);
  });
  return runtime;
}

std::variant<OpenedSession, CommandError, onnx::Failure> open_verified_session(
    const std::string& model_path, const std::string& sha256, std::uint64_t cap, const std::string& subject_folder,
    int threads, Runtime& runtime) {
  // The model is read first: if its file is missing or wrong, the runtime isn't set up at all.
  auto bytes = model_files::read_verified(model_path, sha256, cap);
  if (auto* e = std::get_if<CommandError>(&bytes)) return *e;
  auto engine = runtime.ensure(subject_folder);
  if (auto* e = std::get_if<CommandError>(&engine)) return *e;
  onnx::Engine& ready = *std::get<onnx::Engine*>(engine);
  auto session = ready.open_session(std::get<model_files::Bytes>(bytes), threads);
  // Kept apart from CommandError so that the caller can word the message itself.
  if (auto* f = std::get_if<onnx::Failure>(&session)) return *f;
  return OpenedSession{&ready, std::move(std::get<std::unique_ptr<onnx::Session>>(session))};
}

int model_thread_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = 0;
  // Counts the processors this thread may run on, which can be fewer than the machine has. If the
  // call fails, n stays 0 and the fallback applies.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  return thread_count_for(n);
}

int thread_count_for(int processors) {
  // A count that can't be read is taken as two processors.
  if (processors <= 0) processors = 2;
  // Half the processors, within 1 to 6: 1 gives 1, 8 gives 4 and 16 gives 6.
  return std::clamp(processors / 2, 1, 6);
}

}  // namespace quillora_lib::subject
