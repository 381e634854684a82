#pragma once
// The in-page recognizer's speech model: `voice_model_read` hands its bytes
// to the page only after checking them against the compiled-in manifest of
// the "voice" resource folder. Linux ships no model there, so the command
// answers "missing"; the check is the same one every model file goes through.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "lib/dispatcher.hpp"
#include "model_files/model_files.hpp"

namespace quillora_lib::voice_model {

struct ModelFile {
  std::string file;
  std::string sha256;
  std::uint64_t bytes = 0;
};

// Why a read failed; serialised as a bare JSON string.
enum class ModelState { Missing, Damaged, Failed };
const char* state_word(ModelState state);

// The `model` entry of a voice manifest; throws on a manifest without one.
ModelFile parse_manifest(const std::string& text);
// The shipped entry, parsed on first use and kept; a defect stops the process.
const ModelFile& shipped_model();

// <resources>/voice/<file>, checked on every call: "missing" when it does not
// exist, "damaged" when its size (from its metadata, before any byte is read)
// or its digest differs, "failed" on any other read error.
std::variant<model_files::Bytes, ModelState> read_checked(const std::string& resources, const ModelFile& entry);

using ResourceFolder = std::function<std::optional<std::string>()>;
void register_voice_model_commands(Dispatcher& dispatcher, ResourceFolder resources);

}  // namespace quillora_lib::voice_model
