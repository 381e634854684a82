// ONNX Runtime set-up and sessions, with the real library and tiny graphs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ai/models.hpp"
#include "subject/model.hpp"
#include "subject/runtime.hpp"
#include "support/fake_engine.hpp"
#include "support/model_fixture.hpp"
#include "support/tiny_onnx.hpp"

using namespace quillora_lib;
using model_fixture::ResourceFolder;
namespace fs = std::filesystem;

namespace {

// The ONNX Runtime library scripts/setup put into the source tree.
std::string real_library() { return std::string(QUILLORA_RESOURCES_DIR) + "/subject/libonnxruntime.so"; }

// Opened as binary and copied whole, since a checksum is taken over the result. A file that cannot
// be opened gives an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A resource folder with the real library and `model` as the subject model.
struct RealFolder {
  ResourceFolder folder;
  std::string library = read_all(real_library());
  Json runtime;
  subject::model::Manifest manifest;

  // Writes the model into the folder but not the library, which it only describes by name and
  // checksum. A test that needs a working runtime must call put_library() first, and one that
  // leaves it out gets the missing-library case.
  explicit RealFolder(const std::string& model, std::uint32_t side) {
    std::string lib_sha = model_files::sha256_hex(reinterpret_cast<const std::uint8_t*>(library.data()), library.size());
    runtime = Json{{"linux-x86_64", {{"file", "libonnxruntime.so"}, {"sha256", lib_sha}}}};
    manifest = model_fixture::subject_manifest("birefnet-lite-512-w8.onnx", folder.put("subject", "birefnet-lite-512-w8.onnx", model), side, runtime);
  }
  void put_library() const { folder.put("subject", "libonnxruntime.so", library); }
  // The returned function owns a copy of the JSON, so it does not depend on this object staying
  // alive. The platform is fixed to the key the constructor wrote.
  subject::Runtime::SetUp set_up() const {
    Json r = runtime;
    return [r](const std::string& subject_folder) { return subject::init_runtime(subject_folder, r, "linux-x86_64"); };
  }
};

// Accepts any variant that has CommandError among its types, so one helper serves loading, opening
// and running. The fixed text for success makes a failed comparison readable.
std::string message(const auto& result) {
  if (auto* e = std::get_if<CommandError>(&result)) return e->message;
  return "(no failure)";
}

}  // namespace

TEST(Runtime, AMissingLibraryFailsEveryKindUntilRestart) {
  RealFolder real(tiny_onnx::encode(tiny_onnx::channel_mean("input_image", "output_image", 8)), 8);
  ai::models::Manifest ai_manifest;
  ai_manifest.models[ai::models::index_of(ai::models::AiModelKind::Outline)] = {
      "teed.onnx", real.folder.put("ai", "teed.onnx", "stand-in"), 0, {"input"}, {"edges"}, "MIT"};
  subject::Runtime runtime(real.set_up());

  EXPECT_EQ(message(subject::model::load(real.folder.subject(), 1, real.manifest, runtime)), "libonnxruntime.so is missing");
  // A different kind of model through the same runtime gets the same answer, since the library's
  // failure belongs to the runtime and not to one model.
  auto outline = ai::models::open(real.folder.subject(), real.folder.ai(), ai::models::AiModelKind::Outline, 1, ai_manifest, runtime);
  EXPECT_EQ(message(outline), "libonnxruntime.so is missing");
  // The library is on disk now, but this runtime has already failed once and must repeat that
  // answer without looking again.
  real.put_library();
  EXPECT_EQ(message(subject::model::load(real.folder.subject(), 1, real.manifest, runtime)), "libonnxruntime.so is missing");
  // A new process (a new cell) loads it.
  subject::Runtime restarted(real.set_up());
  EXPECT_TRUE(std::holds_alternative<subject::model::Model>(subject::model::load(real.folder.subject(), 1, real.manifest, restarted)));
}

TEST(Runtime, ConcurrentOpensSetItUpOnce) {
  std::atomic<int> set_ups{0};
  auto engine = std::make_shared<fake::FakeEngine>();
  subject::Runtime runtime([&](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> {
    ++set_ups;
    // Keeps the first set-up busy long enough for the other threads to call ensure() while it is
    // under way. Without the pause they would mostly find it finished, and the test would miss a
    // second set-up started in between.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return engine;
  });
  std::vector<std::thread> openers;
  std::atomic<int> ready{0};
  for (int i = 0; i < 4; ++i)
    openers.emplace_back([&] {
      if (std::holds_alternative<onnx::Engine*>(runtime.ensure("/x"))) ++ready;
    });
  for (auto& t : openers) t.join();
  EXPECT_EQ(set_ups.load(), 1);
  EXPECT_EQ(ready.load(), 4);

  // It adds to the same counter, which already stands at 1. Two calls to ensure() leave it at 2,
  // so the failing set-up also ran just once and its error was kept.
  subject::Runtime failing([&](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> {
    ++set_ups;
    return CommandError(CommandError::Kind::Unavailable, "libonnxruntime.so failed its checksum");
  });
  for (int i = 0; i < 2; ++i) {
    auto r = failing.ensure("/x");
    ASSERT_TRUE(std::holds_alternative<CommandError>(r));
    EXPECT_EQ(std::get<CommandError>(r).kind, CommandError::Kind::Unavailable);
    EXPECT_EQ(std::get<CommandError>(r).message, "libonnxruntime.so failed its checksum");
  }
  EXPECT_EQ(set_ups.load(), 2);
}

TEST(Runtime, LoadsTheVerifiedBytesNotThePathAgain) {
  RealFolder real(tiny_onnx::encode(tiny_onnx::channel_mean("input_image", "output_image", 8)), 8);
  // put_library() has not been called, so the resource folder has no library at this point. The
  // engine comes from these bytes, and the name serves for messages.
  onnx::Bytes bytes(real.library.begin(), real.library.end());
  // Whatever happens on disk after the check, the checked bytes are what loads.
  auto engine = onnx::load_engine(bytes, "libonnxruntime.so");
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<onnx::Engine>>(engine)) << std::get<onnx::Failure>(engine).text;

  auto junk = onnx::load_engine(onnx::Bytes{'n', 'o', 't', ' ', 'E', 'L', 'F'}, "libonnxruntime.so");
  ASSERT_TRUE(std::holds_alternative<onnx::Failure>(junk));
  // Named by its file, not by the in-memory copy's descriptor path.
  const std::string why = std::get<onnx::Failure>(junk).text;
  EXPECT_EQ(why.rfind("libonnxruntime.so: ", 0), 0u) << why;
  EXPECT_EQ(why.find("/proc/"), std::string::npos) << why;
  // The manifest still has the checksum of the real library, so the replaced file has to be
  // refused by its checksum, before any attempt to load it.
  real.folder.put("subject", "libonnxruntime.so", "not a library");
  subject::Runtime runtime(real.set_up());
  EXPECT_EQ(message(runtime.ensure(real.folder.subject())), "libonnxruntime.so failed its checksum");
}

TEST(Runtime, RunsATinyGraphAndRefusesBrokenModels) {
  RealFolder real(tiny_onnx::encode(tiny_onnx::channel_mean("input_image", "output_image", 8)), 8);
  real.put_library();
  subject::Runtime runtime(real.set_up());
  auto loaded = subject::model::load(real.folder.subject(), 2, real.manifest, runtime);
  ASSERT_TRUE(std::holds_alternative<subject::model::Model>(loaded)) << message(loaded);
  auto& model = std::get<subject::model::Model>(loaded);
  // Three planes of 8 × 8 values: all 1, all 2, and the position itself. The graph averages across
  // the planes, so position 9 must give (1 + 2 + 9) / 3 = 4. Since the last plane differs at each
  // position, mixed-up positions would show.
  std::vector<float> input(3 * 64);
  for (std::size_t i = 0; i < 64; ++i) {
    input[i] = 1.0f;
    input[64 + i] = 2.0f;
    input[128 + i] = static_cast<float>(i);
  }
  auto options = std::get<std::shared_ptr<onnx::RunOptions>>(model.new_run_options());
  auto out = model.run(input, *options);
  ASSERT_TRUE(std::holds_alternative<std::vector<float>>(out)) << message(out);
  const auto& values = std::get<std::vector<float>>(out);
  ASSERT_EQ(values.size(), 64u);
  EXPECT_FLOAT_EQ(values[9], (1.0f + 2.0f + 9.0f) / 3.0f);
  // The model takes 3 × 64 = 192 values; 5 must be refused with a message of our own.
  EXPECT_EQ(message(model.run(std::vector<float>(5), *options)), "model input has the wrong size");

  // A model whose output has another name, and one of the wrong size.
  auto renamed = real.manifest;
  // The checksum is renewed together with the file, otherwise loading would stop there and the
  // output name would never be tested. Loading succeeds, and the wrong name comes to light only in
  // run().
  renamed.model.sha256 = real.folder.put("subject", "birefnet-lite-512-w8.onnx",
                                         tiny_onnx::encode(tiny_onnx::channel_mean("input_image", "mask", 8)));
  auto other = std::get<subject::model::Model>(subject::model::load(real.folder.subject(), 1, renamed, runtime));
  EXPECT_EQ(message(other.run(input, *options)), "the model has no output named output_image");
  auto narrow = tiny_onnx::channel_mean("input_image", "output_image", 8);
  // Averaging over axes 1 and 2 folds the rows as well as the planes, so 8 values come out where
  // the manifest's side of 8 calls for 64. The declared output shape has to change with it.
  narrow.nodes[0].attributes[0].ints = {1, 2};
  narrow.outputs[0].dims = {1, 1, 1, 8};
  auto short_output = renamed;
  short_output.model.sha256 = real.folder.put("subject", "birefnet-lite-512-w8.onnx", tiny_onnx::encode(narrow));
  auto wrong = std::get<subject::model::Model>(subject::model::load(real.folder.subject(), 1, short_output, runtime));
  EXPECT_EQ(message(wrong.run(input, *options)), "the model answered 8 values, expected 64");

  auto broken = real.manifest;
  // The checksum matches the text, so the file passes that check and the failure comes from
  // opening it as a model. Only the start of the message is compared, because the rest is the
  // library's wording.
  broken.model.sha256 = real.folder.put("subject", "birefnet-lite-512-w8.onnx", "not a model");
  auto refused = subject::model::load(real.folder.subject(), 1, broken, runtime);
  ASSERT_TRUE(std::holds_alternative<CommandError>(refused));
  EXPECT_EQ(std::get<CommandError>(refused).kind, CommandError::Kind::Unavailable);
  EXPECT_EQ(message(refused).rfind("the model could not be opened: ", 0), 0u) << message(refused);
}

TEST(Runtime, TerminateStopsARunMidway) {
  RealFolder real(tiny_onnx::encode(tiny_onnx::channel_mean("input_image", "output_image", 8)), 8);
  real.put_library();
  subject::Runtime runtime(real.set_up());
  // A plain pointer that does not own the engine, so the runtime has to outlive the session and
  // options made from it.
  onnx::Engine* engine = std::get<onnx::Engine*>(runtime.ensure(real.folder.subject()));
  // The chain is long so that the run is still going when the stop arrives 200 ms later. On a
  // machine fast enough to finish sooner the test would fail, and the chain would have to grow.
  std::string slow = tiny_onnx::encode(tiny_onnx::slow_chain("x", "y", 20000));
  auto session = std::move(std::get<std::unique_ptr<onnx::Session>>(engine->open_session(onnx::Bytes(slow.begin(), slow.end()), 1)));
  auto options = std::get<std::shared_ptr<onnx::RunOptions>>(engine->new_run_options());
  std::vector<float> x(256 * 256, 0.5f);
  // run() blocks this thread until it ends, so the stop has to come from another one.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    options->terminate();
  });
  auto result = session->run({onnx::Input{"x", {256, 256}, x.data(), x.size()}}, *options);
  // Joined before the checks: a failed ASSERT returns at once, and destroying a thread that was
  // not joined ends the whole program.
  stopper.join();
  ASSERT_TRUE(std::holds_alternative<onnx::Failure>(result)) << "the run went on to its end";
  EXPECT_FALSE(std::get<onnx::Failure>(result).text.empty());
}
