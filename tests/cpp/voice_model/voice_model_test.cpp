/*
 * Exercises reading a model file against its manifest entry. The first test builds an entry from a
 * short text, then rewrites one file in a temporary folder and passes each read_checked result
 * through outcome. Its steps share that folder, so their order matters. The second test covers the
 * shipped entry and a manifest that must be rejected.
 */
#include "voice_model/voice_model.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quillora_lib::voice_model {
namespace {

namespace fs = std::filesystem;

// Content is reduced to its length, so the 37-character text below gives "bytes:37".
std::string outcome(const std::variant<model_files::Bytes, ModelState>& r) {
  if (auto* s = std::get_if<ModelState>(&r)) return state_word(*s);
  return "bytes:" + std::to_string(std::get<model_files::Bytes>(r).size());
}

TEST(VoiceModel, ReadsOnlyAFileMatchingItsManifestEntry) {
  const fs::path root = fs::temp_directory_path() / ("quillora-voice-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string content = "a small stand-in for the speech model";
  const model_files::Bytes bytes(content.begin(), content.end());
  const ModelFile entry = parse_manifest(R"({"about": "x", "model": {"file": "model.zip", "sha256": ")" +
                                         model_files::sha256_hex(bytes) + R"(", "bytes": )" +
                                         std::to_string(bytes.size()) + R"(, "license": "MIT"}})");
  auto write = [&](const std::string& text) {
    fs::create_directories(root / "voice");
    // The temporary stream truncates the old file and closes at the end of the statement, so the
    // next read sees the whole new text.
    std::ofstream(root / "voice" / "model.zip", std::ios::binary) << text;
  };
  EXPECT_EQ(outcome(read_checked(root.string(), entry)), "missing");  // no "voice" folder
  write(content.substr(1));
  EXPECT_EQ(outcome(read_checked(root.string(), entry)), "damaged");  // one byte short
  write(content + "!");
  EXPECT_EQ(outcome(read_checked(root.string(), entry)), "damaged");  // one byte long
  std::string changed = content;
  // Flips the lowest bit, turning 'm' into 'l'; the length stays 37, so only the digest can reveal
  // the change.
  changed[3] ^= 1;
  write(changed);
  EXPECT_EQ(outcome(read_checked(root.string(), entry)), "damaged");
  write(content);
  EXPECT_EQ(outcome(read_checked(root.string(), entry)), "bytes:" + std::to_string(bytes.size()));
  ModelFile upper = entry;
  for (auto& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(outcome(read_checked(root.string(), upper)), "damaged");  // digests compare exactly
  fs::remove(root / "voice" / "model.zip");
  // A directory under the model's name exists but cannot be read as a file, which must be told
  // apart from "missing".
  fs::create_directory(root / "voice" / "model.zip");
  EXPECT_EQ(outcome(read_checked(root.string(), entry)), "failed");
  fs::remove_all(root);
}

TEST(VoiceModel, ShippedManifestNamesAModelNotInTheSourceTree) {
  const ModelFile& shipped = shipped_model();
  EXPECT_EQ(shipped.file, "vosk-model-small-en-us-0.15.zip");
  EXPECT_EQ(shipped.bytes, 41205931u);
  EXPECT_EQ(outcome(read_checked(QUILLORA_RESOURCES_DIR, shipped)), "missing");
  EXPECT_THROW(parse_manifest(R"({"model": {"file": "../x", "sha256": "", "bytes": 1}})"), std::exception);
}

}  // namespace
}  // namespace quillora_lib::voice_model
