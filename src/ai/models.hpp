#pragma once
// The image tools' models: the five kinds, the ai manifest, and opening a
// model from the "ai" folder on the runtime of the "subject" folder.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lib/command_error.hpp"
#include "onnx/onnx.hpp"
#include "subject/runtime.hpp"

namespace quillora_lib::ai::models {

inline constexpr std::uint64_t kModelCap = 256ull * 1024 * 1024;

enum class AiModelKind : std::size_t { SelectEncoder = 0, SelectDecoder = 1, Outline = 2, Upscale = 3, RemoveObject = 4 };
inline constexpr std::size_t kKinds = 5;
inline constexpr std::array<AiModelKind, kKinds> kAllKinds = {AiModelKind::SelectEncoder, AiModelKind::SelectDecoder,
                                                               AiModelKind::Outline, AiModelKind::Upscale,
                                                               AiModelKind::RemoveObject};

inline std::size_t index_of(AiModelKind kind) { return static_cast<std::size_t>(kind); }
// "Smart Select (picture)", "Smart Select (click)", "Outline", "Sharpen small
// artwork", "Remove object": the name in log lines and messages.
const char* display_name(AiModelKind kind);
// "selectEncoder", "selectDecoder", "outline", "upscale", "removeObject".
const char* manifest_key(AiModelKind kind);

struct Entry {
  std::string file;
  std::string sha256;
  std::uint64_t bytes = 0;  // for the record; never compared
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::string license;
};

// The image tools' record of the ai manifest: one entry per kind.
struct Manifest {
  std::array<Entry, kKinds> models;
  const Entry& entry(AiModelKind kind) const { return models[index_of(kind)]; }
};

Entry parse_entry(const Json& entry);
// Throws std::exception on a text that is not the record.
Manifest parse_manifest(const std::string& text);
// The ai manifest, parsed once on first use.
const Manifest& MANIFEST();

// An open model: the session and the engine that made it.
using OpenModel = subject::OpenedSession;

// Verified read from the ai folder (256 MiB cap), the runtime from the
// subject folder, the session from the bytes in memory ("{} could not be
// opened: {}" when the runtime refuses them).
std::variant<OpenModel, CommandError> open(const std::string& subject_folder, const std::string& ai_folder,
                                           AiModelKind kind, int threads, const Manifest& manifest,
                                           subject::Runtime& runtime);

// The run's output named `name` as `expected` 32-bit floats: "the model has
// no output named {}", the runtime's text, "{}: {} values, expected {}"
// (kind "failed").
std::variant<std::vector<float>, CommandError> output_values(onnx::Outputs& outputs, const std::string& name,
                                                             std::size_t expected);

// The tools' model operations: their inputs checked ("... input has the
// wrong size"), named from the manifest entry, run with the job's options.
std::variant<std::vector<float>, CommandError> outline(onnx::Session& session, const Entry& entry,
                                                       const std::vector<float>& input, std::size_t pw,
                                                       std::size_t ph, onnx::RunOptions& options);
std::variant<std::vector<float>, CommandError> upscale(onnx::Session& session, const Entry& entry,
                                                       const std::vector<float>& input, std::size_t width,
                                                       std::size_t height, onnx::RunOptions& options);
std::variant<std::vector<float>, CommandError> remove_object(onnx::Session& session, const Entry& entry,
                                                             const std::vector<float>& image,
                                                             const std::vector<float>& mask,
                                                             onnx::RunOptions& options);

// Smart selection's encoder (the embedding of 1,048,576 values) and decoder
// (mask logits at the picture's size and the score).
std::variant<std::vector<float>, CommandError> select_encode(onnx::Session& session, const Entry& entry,
                                                             const std::vector<float>& input,
                                                             onnx::RunOptions& options);
struct Selection {
  std::vector<float> logits;
  float score = 0;
};
std::variant<Selection, CommandError> select_decode(onnx::Session& session, const Entry& entry,
                                                    const std::vector<float>& embedding,
                                                    const std::vector<float>& coordinates,
                                                    const std::vector<float>& labels, std::size_t width,
                                                    std::size_t height, onnx::RunOptions& options);

}  // namespace quillora_lib::ai::models
