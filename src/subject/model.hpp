#pragma once
// The background-removal model: its manifest, loading it from the "subject"
// folder and running it.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/json.hpp"
#include "onnx/onnx.hpp"
#include "subject/runtime.hpp"

namespace quillora_lib::subject::model {

inline constexpr std::uint64_t kModelCap = 256ull * 1024 * 1024;

struct ModelEntry {
  std::string file;
  std::string sha256;
  std::uint64_t bytes = 0;  // for the record; never compared
  std::uint32_t input_size = 0;
  std::string input;
  std::string output;
};

struct Manifest {
  ModelEntry model;
  Json runtime;  // looked up by platform key (runtime_entry)
};

// Throws std::exception on a text that is not the record.
Manifest parse_manifest(const std::string& text);

// The subject manifest, parsed once on first use.
const Manifest& MANIFEST();

class Model {
 public:
  Model(onnx::Engine& engine, std::unique_ptr<onnx::Session> session, std::string input, std::string output,
        std::size_t side)
      : engine_(&engine), session_(std::move(session)), input_(std::move(input)), output_(std::move(output)),
        side_(side) {}

  std::size_t side() const { return side_; }
  // S × S values of the output tensor; kind "invalid" for an input of the
  // wrong size, "failed" for the runtime's errors and a wrong output.
  std::variant<std::vector<float>, CommandError> run(const std::vector<float>& input, onnx::RunOptions& options);
  // Fresh run options for one run (from the engine that made the session).
  onnx::Result<std::shared_ptr<onnx::RunOptions>> new_run_options() { return engine_->new_run_options(); }

 private:
  onnx::Engine* engine_;
  std::unique_ptr<onnx::Session> session_;
  std::string input_;
  std::string output_;
  std::size_t side_;
};

// Reads the model file (256 MiB cap), makes sure the runtime is set up and
// builds the session from the bytes in memory.
std::variant<Model, CommandError> load(const std::string& subject_folder, int threads, const Manifest& manifest,
                                       Runtime& runtime);

}  // namespace quillora_lib::subject::model
