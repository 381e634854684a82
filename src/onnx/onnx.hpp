#pragma once
// The seam to ONNX Runtime: engines make inference sessions from model bytes
// in memory and the run options that let another thread stop a run. The
// real engine is the runtime library loaded at run time (load_engine); tests
// put their own engines behind the same interfaces.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillora_lib::onnx {

using Bytes = std::vector<std::uint8_t>;
using Shape = std::vector<std::int64_t>;

// The runtime's error text.
struct Failure {
  std::string text;
};
template <typename T>
using Result = std::variant<T, Failure>;

// A 32-bit float tensor handed to a run; the data stays the caller's.
struct Input {
  std::string name;
  Shape shape;
  const float* data = nullptr;
  std::size_t count = 0;
};

// One output of a run, copied out; `error` says why its values could not be
// read as 32-bit floats.
struct Output {
  std::string name;
  Shape shape;
  std::vector<float> values;
  std::optional<std::string> error;
};
using Outputs = std::vector<Output>;

// Run options of one run. terminate() may be called from any thread while
// the run goes on, and makes it end with an error.
class RunOptions {
 public:
  virtual ~RunOptions() = default;
  virtual void terminate() = 0;
};

// Used by one thread at a time.
class Session {
 public:
  virtual ~Session() = default;
  // The model's graph inputs, in the model's order, for callers that bind
  // by position because the exported names vary; empty when not known.
  virtual std::vector<std::string> input_names() const { return {}; }
  // Every output of the model, in the model's order.
  virtual Result<Outputs> run(const std::vector<Input>& inputs, RunOptions& options) = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // Intra-op threads as given, one inter-op thread, the rest the runtime's
  // defaults (CPU execution).
  virtual Result<std::unique_ptr<Session>> open_session(const Bytes& model, int intra_op_threads) = 0;
  virtual Result<std::shared_ptr<RunOptions>> new_run_options() = 0;
};

// Loads the runtime library from exactly these (already verified) bytes,
// never from its path again, and creates the process's one environment.
// The failure text describes why ("no OrtGetApiBase", "API 29 is not
// offered by ONNX Runtime 1.10.0", the loader's or the runtime's message).
// `name` is the library's file name, which a failure to load names.
Result<std::shared_ptr<Engine>> load_engine(const Bytes& library, const std::string& name);

}  // namespace quillora_lib::onnx
