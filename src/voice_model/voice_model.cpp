/*
 * Serves a voice model's bytes only once its file has passed the checks against a manifest entry.
 * The command asks for the resource folder on each call, takes the shipped entry and reads through
 * the checks, cheapest first: metadata, form of the digest, then the verified read. Whatever goes
 * wrong is reduced to one of three state words, which is all the page receives.
 */
#include "voice_model/voice_model.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

#include "lib/json.hpp"

namespace quillora_lib::voice_model {

namespace {

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The manifest's digest is compared exactly: the shared check ignores letter
// case, so a digest that is not already lower-case hexadecimal never matches.
bool lower_hex_digest(const std::string& digest) {
  if (digest.size() != 64) return false;
  for (char c : digest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

const char* state_word(ModelState state) {
  switch (state) {
    case ModelState::Missing: return "missing";
    case ModelState::Damaged: return "damaged";
    case ModelState::Failed: return "failed";
  }
  // Reached only by a value outside the enumerators, which still needs a word to return.
  return "failed";
}

// A missing key or a value of the wrong type throws from the JSON accessors, so a returned entry
// has all three fields.
ModelFile parse_manifest(const std::string& text) {
  const Json manifest = Json::parse(text);
  const Json& model = manifest.at("model");
  ModelFile entry;
  entry.file = model.at("file").get<std::string>();
  entry.sha256 = model.at("sha256").get<std::string>();
  entry.bytes = model.at("bytes").get<std::uint64_t>();
  // The name is later appended to the voice folder's path; refusing slashes, "." and ".." keeps it
  // directly inside that folder.
  if (entry.file.empty() || entry.file.find('/') != std::string::npos || entry.file == "." || entry.file == "..")
    throw std::runtime_error("model.file is not a plain file name");
  return entry;
}

const ModelFile& shipped_model() {
  // A static local is initialised once, even when several threads make the first call together.
  static const ModelFile entry = model_files::parse_shipped_manifest<ModelFile>("voice", parse_manifest);
  return entry;
}

std::variant<model_files::Bytes, ModelState> read_checked(const std::string& resources, const ModelFile& entry) {
  const std::string path = resources + "/voice/" + entry.file;
  struct stat st {};
  // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either;
  // other errors, such as denied access, do not prove absence.
  if (::stat(path.c_str(), &st) != 0)
    return (errno == ENOENT || errno == ENOTDIR) ? ModelState::Missing : ModelState::Failed;
  if (!S_ISREG(st.st_mode)) return ModelState::Failed;
  // A wrong size is damage, told without reading a byte or hashing.
  if (static_cast<std::uint64_t>(st.st_size) != entry.bytes) return ModelState::Damaged;
  if (!lower_hex_digest(entry.sha256)) return ModelState::Damaged;
  auto read = model_files::read_verified(path, entry.sha256, entry.bytes);
  if (auto* bytes = std::get_if<model_files::Bytes>(&read)) {
    if (bytes->size() != entry.bytes) return ModelState::Damaged;  // shrank since the metadata was read
    return std::move(*bytes);
  }
  // The error is told apart only by how its message ends. These endings must stay in step with the
  // texts read_verified produces, or a missing or damaged file would be reported as failed.
  const std::string& why = std::get<CommandError>(read).message;
  if (ends_with(why, " is missing")) return ModelState::Missing;
  if (ends_with(why, " failed its checksum") || ends_with(why, " is larger than expected")) return ModelState::Damaged;
  return ModelState::Failed;
}

void register_voice_model_commands(Dispatcher& dispatcher, ResourceFolder resources) {
  dispatcher.add("voice_model_read", CommandMode::Async, [resources = std::move(resources)](const CommandRequest&) {
    // An unset provider, no folder and an empty path all answer "missing".
    std::optional<std::string> folder = resources ? resources() : std::nullopt;
    if (!folder || folder->empty()) return CommandReply::failure(Json(state_word(ModelState::Missing)));
    // Exceptions from the lookup or the read become an ordinary "failed" reply instead of leaving
    // the handler.
    try {
      auto read = read_checked(*folder, shipped_model());
      if (auto* state = std::get_if<ModelState>(&read)) return CommandReply::failure(Json(state_word(*state)));
      return CommandReply::raw(std::move(std::get<model_files::Bytes>(read)));
    } catch (const std::exception&) {
      return CommandReply::failure(Json(state_word(ModelState::Failed)));
    }
  });
}

}  // namespace quillora_lib::voice_model
