// Verified reading of model files and the shipped manifests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "ai/models.hpp"
#include "model_files/model_files.hpp"
#include "subject/model.hpp"
#include "subject/runtime.hpp"
#include "support/model_fixture.hpp"

using namespace quillora_lib;
using model_fixture::ResourceFolder;

namespace {

// Gives the message of a refusal, or an empty string if the file was read. It also checks on the
// way that each refusal is of the kind Unavailable.
std::string refusal(const std::variant<model_files::Bytes, CommandError>& r) {
  if (auto* e = std::get_if<CommandError>(&r)) {
    EXPECT_EQ(e->kind, CommandError::Kind::Unavailable);
    return e->message;
  }
  return "";
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

}  // namespace

TEST(ReadVerified, RefusesWhatIsNotThePinnedFile) {
  ResourceFolder folder;
  // The fixture returns the digest of the ten bytes it wrote, which the cases below then bend in
  // one respect at a time.
  const std::string sha = folder.put("ai", "model.onnx", "0123456789");
  const std::string path = folder.ai() + "/model.onnx";

  auto ok = model_files::read_verified(path, upper(sha), 10);  // a digest in capitals still matches
  ASSERT_TRUE(std::holds_alternative<model_files::Bytes>(ok));
  EXPECT_EQ(std::get<model_files::Bytes>(ok).size(), 10u);

  // The number is an upper limit: ten bytes against nine are refused for their size, although the
  // digest is right.
  EXPECT_EQ(refusal(model_files::read_verified(path, sha, 9)), "model.onnx is larger than expected");
  EXPECT_EQ(refusal(model_files::read_verified(path, std::string(64, '0'), 10)), "model.onnx failed its checksum");
  // A digest one character short must fail as a whole and not be compared only as far as it goes.
  EXPECT_EQ(refusal(model_files::read_verified(path, sha.substr(1), 10)), "model.onnx failed its checksum");
  EXPECT_EQ(refusal(model_files::read_verified(folder.ai() + "/birefnet-lite-512-w8.onnx", sha, 10)),
            "birefnet-lite-512-w8.onnx is missing");
  // A missing folder reads the same as a missing file, and the message names only the file, never
  // the path.
  EXPECT_EQ(refusal(model_files::read_verified(folder.root() + "/gone/x.onnx", sha, 10)), "x.onnx is missing");
  // The generous limit makes sure that it is being a directory, not its size, that causes the
  // refusal.
  EXPECT_EQ(refusal(model_files::read_verified(folder.subject(), sha, 1 << 20)),
            "subject could not be read: is a directory");
  // A name that is not UTF-8 is shown with U+FFFD, never raw bytes.
  EXPECT_EQ(refusal(model_files::read_verified(folder.ai() + "/m\xff.onnx", sha, 10)), "m\xef\xbf\xbd.onnx is missing");
}

TEST(ReadVerified, Sha256IsLowerCaseHex) {
  // No bytes at all is valid input, even with a null pointer, and gives SHA-256's well-known
  // digest of the empty message.
  EXPECT_EQ(model_files::sha256_hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Parses the manifests built into the program, so a slip in one of them fails here and not on
// first use.
TEST(Manifests, EveryShippedOneParses) {
  const auto subject = subject::model::parse_manifest(std::string(model_files::compiled_manifest("subject")));
  EXPECT_EQ(subject.model.file, "birefnet-lite-512-w8.onnx");
  EXPECT_EQ(subject.model.input_size, 512u);
  EXPECT_EQ(subject.model.input, "input_image");
  EXPECT_EQ(subject.model.output, "output_image");
  // Looks up the entry for the platform the test was built for; a manifest without one fails here.
  auto runtime = subject::runtime_entry(subject.runtime, subject::kPlatformKey);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->file, "libonnxruntime.so");
  // A SHA-256 digest is 32 bytes, so 64 hex digits.
  EXPECT_EQ(runtime->sha256.size(), 64u);

  const auto ai = ai::models::parse_manifest(std::string(model_files::compiled_manifest("ai")));
  EXPECT_EQ(ai.entry(ai::models::AiModelKind::RemoveObject).inputs, (std::vector<std::string>{"image", "mask"}));
  EXPECT_EQ(ai.entry(ai::models::AiModelKind::SelectDecoder).outputs.size(), 3u);
  // The process's values are the same records every time.
  EXPECT_EQ(&subject::model::MANIFEST(), &subject::model::MANIFEST());
  EXPECT_EQ(&ai::models::MANIFEST(), &ai::models::MANIFEST());
}

// An entry counts only if it has both a file and a digest itself. "same" is not followed to the
// entry it names, even though that one is complete.
TEST(Manifests, RuntimeEntriesNeedTheirOwnFileAndDigest) {
  Json runtime = Json::parse(R"({"version": "1.29.0",
    "linux-x86_64": {"same": "linux-universal"},
    "linux-universal": {"file": "libonnxruntime.so", "sha256": "ab"},
    "linux-aarch64": {"file": "libonnxruntime.so"}})");
  EXPECT_FALSE(subject::runtime_entry(runtime, "linux-x86_64"));
  EXPECT_FALSE(subject::runtime_entry(runtime, "linux-aarch64"));
  EXPECT_FALSE(subject::runtime_entry(runtime, "windows-x86_64"));
  EXPECT_TRUE(subject::runtime_entry(runtime, "linux-universal"));
  // The refusal speaks of the missing pin and not of the folder, which does not exist either: the
  // entry is checked before anything is loaded.
  auto refused = subject::init_runtime("/nowhere", runtime, "linux-x86_64");
  ASSERT_TRUE(std::holds_alternative<CommandError>(refused));
  EXPECT_EQ(std::get<CommandError>(refused).message, "no ONNX Runtime is pinned for linux-x86_64");
}
