#pragma once
// The face detectors of "Keep details": the face manifest, the plan of runs a
// request names, loading both detectors and running one of them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/command_error.hpp"
#include "onnx/onnx.hpp"
#include "subject/runtime.hpp"

namespace quillora_lib::face {

inline constexpr std::uint64_t kModelCap = 16ull * 1024 * 1024;
inline constexpr std::size_t kMaxRuns = 8;
inline constexpr std::size_t kRegressorsPerAnchor = 16;
inline constexpr std::size_t kValuesPerAnchor = kRegressorsPerAnchor + 1;
inline constexpr int kIntraOpThreads = 2;

enum class Model : std::size_t { Full = 0, Short = 1 };
inline constexpr std::size_t kModels = 2;

struct ModelEntry {
  std::string file;
  std::string sha256;
  std::uint32_t input_size = 0;
  std::uint32_t anchors = 0;
  // 3 × size × size floats a run.
  std::size_t input_floats() const { return 3ull * input_size * input_size; }
};

struct Manifest {
  std::array<ModelEntry, kModels> models;
  std::string input;
  std::string regressors;
  std::string scores;
  const ModelEntry& entry(Model m) const { return models[static_cast<std::size_t>(m)]; }
};

// Throws std::exception on a text that is not the record.
Manifest parse_manifest(const std::string& text);
// The face manifest, parsed once on first use.
const Manifest& MANIFEST();

// The "x-ql-plan" header: 1 to 8 names, each "full" or "short" once blanks
// around it are removed. Kind "invalid": "unknown face model in plan",
// "plan must have 1–8 runs".
std::variant<std::vector<Model>, CommandError> parse_plan(std::string_view header);

// anchors × 17 values: each anchor's 16 regressors, then its score.
std::vector<float> interleave(const std::vector<float>& regressors, const std::vector<float>& scores,
                              std::size_t anchors);

class FaceModels {
 public:
  FaceModels(onnx::Engine& engine, std::array<std::unique_ptr<onnx::Session>, kModels> sessions,
             const Manifest& manifest)
      : engine_(&engine), sessions_(std::move(sessions)), manifest_(&manifest) {}

  // One run: size² × 3 floats in, anchors × 17 out. Kind "invalid" for an
  // input of the wrong size, "failed" for the runtime's errors and answers
  // of the wrong shape.
  std::variant<std::vector<float>, CommandError> run(Model model, const float* input, std::size_t count);

 private:
  onnx::Engine* engine_;
  std::array<std::unique_ptr<onnx::Session>, kModels> sessions_;
  const Manifest* manifest_;
};

// Both detectors from `face_folder` (verified read, 16 MiB cap) on the
// runtime of `subject_folder`; if the second fails the first is dropped.
// Failures are kind "unavailable".
std::variant<FaceModels, CommandError> load(const std::string& subject_folder, const std::string& face_folder,
                                           const Manifest& manifest, subject::Runtime& runtime);

}  // namespace quillora_lib::face
