#pragma once
// ONNX Runtime for every model of the process: loaded once, by the first
// model opening of any kind, from the "subject" resource folder after its
// digest check. A failure is remembered until the program restarts.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "lib/command_error.hpp"
#include "lib/json.hpp"
#include "onnx/onnx.hpp"

namespace quillora_lib::subject {

inline constexpr std::uint64_t kRuntimeCap = 128ull * 1024 * 1024;

// This build's platform key in the manifest's "runtime" object.
inline constexpr const char* kPlatformKey = "linux-x86_64";

// The library entry of one platform: its file name and digest. Only an
// entry with both counts ("same" pointers are not followed).
struct RuntimeEntry {
  std::string file;
  std::string sha256;
};
std::optional<RuntimeEntry> runtime_entry(const Json& runtime, const std::string& platform_key);

// Sets the runtime up from the subject folder: the pinned entry, the
// verified read (128 MiB cap), the library loaded from the verified bytes.
// Failures are kind "unavailable": "no ONNX Runtime is pinned for {}", the
// verified read's messages, "ONNX Runtime could not be loaded: {}".
std::variant<std::shared_ptr<onnx::Engine>, CommandError> init_runtime(const std::string& subject_folder,
                                                                       const Json& runtime_manifest,
                                                                       const std::string& platform_key);

// The one-time cell. The first ensure() runs the set-up under a one-time
// guard (other callers wait) and keeps its outcome; every later call answers
// it at once.
class Runtime {
 public:
  using SetUp = std::function<std::variant<std::shared_ptr<onnx::Engine>, CommandError>(const std::string&)>;
  explicit Runtime(SetUp set_up) : set_up_(std::move(set_up)) {}

  std::variant<onnx::Engine*, CommandError> ensure(const std::string& subject_folder);

 private:
  SetUp set_up_;
  std::once_flag once_;
  std::shared_ptr<onnx::Engine> engine_;
  std::string failure_;
};

// The process's runtime: init_runtime with the subject manifest's "runtime"
// entry for this platform.
Runtime& RUNTIME();

// A model's session and the engine that made it.
struct OpenedSession {
  onnx::Engine* engine = nullptr;
  std::unique_ptr<onnx::Session> session;
};
// Every model opens this way: the verified read of its file (the read's
// refusals as they come), the runtime set up from the subject folder (its
// remembered failure), then the session from the bytes in memory, whose
// refusal is the runtime's text for the caller to name.
std::variant<OpenedSession, CommandError, onnx::Failure> open_verified_session(
    const std::string& model_path, const std::string& sha256, std::uint64_t cap, const std::string& subject_folder,
    int threads, Runtime& runtime);

// Intra-op threads of the image models: half the processors this process
// may use, at least 1 and at most 6 (1 when that number can't be read).
int model_thread_count();
// The same rule for `processors` (0 or less: unknown, taken as 2).
int thread_count_for(int processors);

}  // namespace quillora_lib::subject
