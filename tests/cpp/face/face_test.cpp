// Face detection: the plan header, the one request of all runs on a
// stand-in runtime (answer layout, refusals, the remembered load failure),
// and the shipped detectors on the real runtime against the package's
// originals they were wrapped from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "face/commands.hpp"
#include "support/fake_engine.hpp"
#include "support/model_fixture.hpp"

using namespace quillora_lib;
using namespace model_fixture;
using face::Model;

namespace {

// Gives the failure text of any variant that can hold a CommandError. A success yields a fixed
// placeholder instead, so comparing with an expected message fails readably when a call
// unexpectedly succeeds.
std::string message(const auto& result) {
  if (auto* e = std::get_if<CommandError>(&result)) return e->message;
  return "(no failure)";
}

TEST(FacePlan, NamesCountsAndBlanks) {
  // An empty failure marks a header that must be accepted; plan is compared only for those rows.
  struct Case {
    std::string header;
    std::vector<Model> plan;
    std::string failure;
  };
  // Spaces and tabs around a name are dropped, but case counts and an empty item is an unknown
  // name, so "" is one bad name rather than an empty plan. Eight runs pass and nine do not. The
  // row of 100000 commas holds 100001 empty names yet gets the count message, so the count must be
  // judged before the names.
  const std::vector<Case> cases = {
      {"full", {Model::Full}, ""},
      {" full ,\tshort", {Model::Full, Model::Short}, ""},
      {"full,full,full,full,full,full,short,short",
       {Model::Full, Model::Full, Model::Full, Model::Full, Model::Full, Model::Full, Model::Short, Model::Short},
       ""},
      {"full,,short", {}, "unknown face model in plan"},
      {"", {}, "unknown face model in plan"},
      {"Full", {}, "unknown face model in plan"},
      {"full,full,full,full,full,full,full,full,full", {}, "plan must have 1–8 runs"},
      {std::string(100000, ','), {}, "plan must have 1–8 runs"},
  };
  for (const auto& c : cases) {
    auto parsed = face::parse_plan(c.header);
    if (c.failure.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::vector<Model>>(parsed)) << c.header << ": " << message(parsed);
      EXPECT_EQ(std::get<std::vector<Model>>(parsed), c.plan) << c.header;
    } else {
      // The header is cut to 40 characters so the row of commas can't flood the test output.
      EXPECT_EQ(message(parsed), c.failure) << c.header.substr(0, 40);
      EXPECT_EQ(std::get<CommandError>(parsed).kind, CommandError::Kind::Invalid);
    }
  }
}

// Two tiny detectors: "full" takes 2 × 2 pictures, "short" 1 × 1; both
// answer 2 anchors.
struct Rig {
  // The order of members matters: env is initialised from folder, events and log, so these must
  // stand above it. The state comes after the manifest and runtime it is built from and is
  // destroyed before them.
  ResourceFolder folder;
  std::shared_ptr<fake::FakeEngine> engine = std::make_shared<fake::FakeEngine>();
  int set_ups = 0;
  // Counts how often the runtime is set up and hands out the same fake engine each time, so a test
  // can check both that a load happened and what the engine was given.
  subject::Runtime runtime{[this](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> {
    ++set_ups;
    return engine;
  }};
  face::Manifest manifest;
  std::unique_ptr<face::FaceState> state;
  Events events;
  Log log;
  subject::ModelEnvironment env = environment(folder, events, log);

  Rig() {
    std::filesystem::create_directories(folder.root() + "/face");
    // Slot 0 is "full" and slot 1 is "short". What put returns goes with the content just written,
    // so a later put of other content under the same name no longer agrees with the manifest. The
    // last two numbers are input size and anchors: "full" needs 3 × 2 × 2 = 12 floats, "short" 3 ×
    // 1 × 1 = 3.
    manifest.models[0] = {"full.onnx", folder.put("face", "full.onnx", "full"), 2, 2};
    manifest.models[1] = {"short.onnx", folder.put("face", "short.onnx", "short"), 1, 2};
    manifest.input = "input";
    manifest.regressors = "regressors";
    manifest.scores = "scores";
    state = std::make_unique<face::FaceState>(manifest, runtime);
    std::vector<float> regressors(32);
    // Each regressor equals its own index, so a value tells where it came from: anchor 0 holds 0
    // to 15, anchor 1 holds 16 to 31.
    for (std::size_t i = 0; i < regressors.size(); ++i) regressors[i] = static_cast<float>(i);
    // Scores are listed before regressors on purpose: face_run has to pick outputs by name, not by
    // position. Both detectors give this same answer until a test sets another.
    engine->answer({onnx::Output{"scores", {1, 2, 1}, {100.0f, 200.0f}, {}},
                    onnx::Output{"regressors", {1, 2, 16}, regressors, {}}});
  }

  // Builds a face_run request whose body holds the floats 0.0, 0.1, 0.2 and so on, so the first
  // value of a slice shows its offset in the body. An empty plan leaves the header out altogether
  // instead of sending it blank.
  CommandRequest request(const std::string& plan, std::size_t floats, bool raw = true) {
    CommandRequest r;
    r.name = "face_run";
    r.raw = raw;
    if (!plan.empty()) r.headers = {{"x-ql-plan", plan}};
    std::vector<float> values(floats);
    for (std::size_t i = 0; i < floats; ++i) values[i] = static_cast<float>(i) / 10.0f;
    r.body.resize(floats * 4);
    std::memcpy(r.body.data(), values.data(), r.body.size());
    return r;
  }
  std::variant<Bytes, CommandError> run(const CommandRequest& r) { return face::face_run(*state, env, r); }
};

// Reads the answer as floats in the machine's own byte order. Copying avoids reading floats
// through a byte pointer; a tail shorter than 4 bytes would be dropped.
std::vector<float> floats_of(const Bytes& bytes) {
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

TEST(FaceRun, EveryRunInPlanOrderWithItsValuesInterleaved) {
  Rig rig;
  // The body carries the inputs back to back in plan order: 12 floats for "full", 3 for "short",
  // 12 for "full" again.
  auto answer = rig.run(rig.request("full, short,full", 12 + 3 + 12));
  ASSERT_TRUE(std::holds_alternative<Bytes>(answer)) << message(answer);
  std::vector<float> values = floats_of(std::get<Bytes>(answer));
  // Three runs of 2 anchors, each anchor being 16 regressors and 1 score: 3 × 2 × 17 = 102 floats.
  ASSERT_EQ(values.size(), 3u * 2 * 17);
  for (std::size_t run = 0; run < 3; ++run) {
    // One run fills 2 × 17 = 34 floats. Anchor 0 takes places 0 to 16 and anchor 1 takes 17 to 33,
    // which is why regressor 16 is found at place 17.
    const float* v = values.data() + run * 34;
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[15], 15.0f);
    EXPECT_EQ(v[16], 100.0f);  // the first anchor's score follows its 16 regressors
    EXPECT_EQ(v[17], 16.0f);
    EXPECT_EQ(v[33], 200.0f);
  }
  // Each run got its own slice, shaped [1, 3, S, S], through one load of both detectors.
  ASSERT_EQ(rig.engine->inputs_seen.size(), 3u);
  EXPECT_EQ(rig.engine->inputs_seen[1][0].shape, (onnx::Shape{1, 3, 1, 1}));
  // The first run uses floats 0 to 11, so "short" starts at float 12, which is 1.2. It uses three,
  // so the third run starts at float 15, which is 1.5.
  EXPECT_EQ(rig.engine->values_seen[1][0], (std::vector<float>{1.2f, 1.3f, 1.4f}));
  EXPECT_EQ(rig.engine->values_seen[2][0].front(), 1.5f);
  // Three runs but two sessions: the second "full" uses the session that is already open.
  EXPECT_EQ(rig.engine->sessions_opened, 2);
  EXPECT_EQ(rig.engine->last_threads, face::kIntraOpThreads);
}

TEST(FaceRun, RefusalsBeforeAnyModelIsLoaded) {
  Rig rig;
  EXPECT_EQ(message(rig.run(rig.request("full", 12, false))), "expected raw tensor bytes");
  EXPECT_EQ(message(rig.run(rig.request("", 12))), "missing x-ql-plan header");
  // A line break inside the header value makes it count as missing; it is not trimmed like a space
  // or tab.
  EXPECT_EQ(message(rig.run(rig.request("full\n", 12))), "missing x-ql-plan header");
  // This plan needs 12 + 3 = 15 floats, one more than the body has.
  EXPECT_EQ(message(rig.run(rig.request("full,short", 14))), "face input bytes do not match the plan");
  // Here 15 floats would fit "full,short", so the refusal comes from the name alone.
  EXPECT_EQ(message(rig.run(rig.request("full,nose", 15))), "unknown face model in plan");
  // A refused request must cost nothing: neither the runtime nor a session has been touched after
  // all five.
  EXPECT_EQ(rig.set_ups, 0);
  EXPECT_EQ(rig.engine->sessions_opened, 0);
}

TEST(FaceRun, AnswersOfTheWrongShapeFailTheJob) {
  Rig rig;
  // Replaces the answer set by the Rig, this time without scores. The load still succeeds, so the
  // failure comes from reading the outputs.
  rig.engine->answer({onnx::Output{"regressors", {1, 2, 16}, std::vector<float>(32), {}}});
  EXPECT_EQ(message(rig.run(rig.request("short", 3))), "the face model has no output named scores");
  rig.engine->answer({onnx::Output{"regressors", {1, 2, 16}, std::vector<float>(32), {}},
                      onnx::Output{"scores", {1, 3, 1}, {1, 2, 3}, {}}});
  // The same rig runs again after a failed answer and reaches the model, so unlike a load failure
  // a bad answer is not remembered. Two anchors need 2 scores and get 3.
  auto failure = rig.run(rig.request("short", 3));
  EXPECT_EQ(message(failure), "the face model answered 3 values, expected 2");
  EXPECT_EQ(std::get<CommandError>(failure).kind, CommandError::Kind::Failed);
}

TEST(FaceRun, ALoadFailureIsRememberedUntilRelease) {
  Rig rig;
  // Only "short" is damaged while the plan asks for "full" alone. The run fails all the same,
  // because both detectors are loaded together or not at all.
  rig.folder.put("face", "short.onnx", "damaged");
  auto first = rig.run(rig.request("full", 12));
  EXPECT_EQ(message(first), "short.onnx failed its checksum");
  EXPECT_EQ(std::get<CommandError>(first).kind, CommandError::Kind::Unavailable);
  // Mended on disk, but the failure stands without reading the files again.
  rig.folder.put("face", "short.onnx", "short");
  EXPECT_EQ(message(rig.run(rig.request("full", 12))), "short.onnx failed its checksum");
  // Two refused runs leave one log line: the failure is logged when it happens, not when it is
  // repeated.
  EXPECT_EQ(rig.log.take(), (std::vector<std::string>{"[quillora] face models unavailable: short.onnx failed its checksum"}));
  EXPECT_EQ(rig.engine->sessions_opened, 1);  // "full" opened, then dropped with the failure

  // Release forgets the remembered failure, so the next run reads the mended files and opens both
  // detectors: 1 + 2 = 3 sessions in total.
  face::face_release(*rig.state);
  EXPECT_TRUE(std::holds_alternative<Bytes>(rig.run(rig.request("full", 12))));
  EXPECT_EQ(rig.engine->sessions_opened, 3);
  EXPECT_EQ(rig.set_ups, 1);  // the runtime is set up once for the process
}

TEST(FaceRun, ARefusedSessionIsUnavailable) {
  Rig rig;
  // The files pass their checks here and the engine itself refuses. Its own text is kept at the
  // end of the message.
  rig.engine->open_failure = "Protobuf parsing failed.";
  auto failure = rig.run(rig.request("full", 12));
  EXPECT_EQ(message(failure), "the face model could not be opened: Protobuf parsing failed.");
  EXPECT_EQ(std::get<CommandError>(failure).kind, CommandError::Kind::Unavailable);
}

// ---- the shipped detectors on the real runtime ----

std::string read_all(const std::string& path) {
  // Binary mode keeps the bytes of models and libraries unchanged. A file that can't be opened
  // gives an empty string, so the error shows up later, where the bytes are used.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

onnx::Engine& real_engine() {
  // Loaded on first use and shared by later calls. If the load throws, the static stays unset and
  // the next call tries again.
  static std::shared_ptr<onnx::Engine> engine = [] {
    std::string lib = read_all(std::string(QUILLORA_RESOURCES_DIR) + "/subject/libonnxruntime.so");
    auto loaded = onnx::load_engine(onnx::Bytes(lib.begin(), lib.end()), "libonnxruntime.so");
    if (auto* f = std::get_if<onnx::Failure>(&loaded)) throw std::runtime_error(f->text);
    return std::get<std::shared_ptr<onnx::Engine>>(loaded);
  }();
  return *engine;
}

std::unique_ptr<onnx::Session> real_session(const std::string& path) {
  std::string bytes = read_all(path);
  auto opened = real_engine().open_session(onnx::Bytes(bytes.begin(), bytes.end()), 2);
  if (auto* f = std::get_if<onnx::Failure>(&opened)) throw std::runtime_error(path + ": " + f->text);
  return std::move(std::get<std::unique_ptr<onnx::Session>>(opened));
}

// Finds an output by name. A missing one is recorded as a failure and gives an empty list, so the
// size checks in the caller then end the test.
std::vector<float> output(onnx::Outputs& outputs, const std::string& name) {
  for (auto& o : outputs)
    if (o.name == name) return o.values;
  ADD_FAILURE() << "no output " << name;
  return {};
}

// Takes a by value, so the caller's list stays as it was. The order counts: all of a comes before
// b.
std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ShippedFaceDetectors, AnswerWhatThePackagesOriginalsAnswer) {
  const face::Manifest& manifest = face::MANIFEST();
  const std::string resources = std::string(QUILLORA_RESOURCES_DIR) + "/face/";
  const std::string originals = std::string(QUILLORA_DEPS_DIR) + "/face/";
  const std::pair<Model, const char*> detectors[] = {
      {Model::Full, "face_detection_back_256x256_barracuda.onnx"},
      {Model::Short, "face_detection_front_128x128_barracuda.onnx"},
  };
  for (auto [model, original_file] : detectors) {
    const face::ModelEntry& entry = manifest.entry(model);
    const std::int64_t s = entry.input_size;
    // A smooth picture with a bright blob: planes R, G, B in −1..1.
    std::vector<float> planar(3 * s * s), interleaved(3 * s * s);
    for (std::int64_t c = 0; c < 3; ++c)
      for (std::int64_t y = 0; y < s; ++y)
        for (std::int64_t x = 0; x < s; ++x) {
          // dx and dy run from −0.5 to just under 0.5. Adding c to the angle makes the three
          // planes differ, so mixed-up colour planes would change the answers.
          double dx = (x - s / 2.0) / s, dy = (y - s / 2.0) / s;
          float v = static_cast<float>(std::cos(6 * dx + c) * std::exp(-8 * (dx * dx + dy * dy)));
          // The same value is stored in both layouts. With s = 2, the value at x = 1, y = 0, c = 2
          // goes to planar place (2 × 2 + 0) × 2 + 1 = 9 and to interleaved place (0 × 2 + 1) × 3
          // + 2 = 5.
          planar[(c * s + y) * s + x] = v;
          interleaved[(y * s + x) * 3 + c] = v;
        }
    auto wrapped = real_session(resources + entry.file);
    auto original = real_session(originals + original_file);
    auto options = std::get<std::shared_ptr<onnx::RunOptions>>(real_engine().new_run_options());
    // The inputs are handed over as pointers, so both pictures must stay alive until the runs
    // return. The wrapped detector takes planes first, the package's one takes channels last.
    auto a = wrapped->run({{"input", {1, 3, s, s}, planar.data(), planar.size()}}, *options);
    auto b = original->run({{"input:0", {1, s, s, 3}, interleaved.data(), interleaved.size()}}, *options);
    // The text after << is evaluated only when the check fails, so reading the Failure there can't
    // throw on a good run.
    ASSERT_TRUE(std::holds_alternative<onnx::Outputs>(a)) << std::get<onnx::Failure>(a).text;
    ASSERT_TRUE(std::holds_alternative<onnx::Outputs>(b)) << std::get<onnx::Failure>(b).text;
    auto& oa = std::get<onnx::Outputs>(a);
    auto& ob = std::get<onnx::Outputs>(b);
    std::vector<float> regressors = output(oa, "regressors"), scores = output(oa, "scores");
    // The package's detector splits its anchors over two outputs. Both lists must be joined in the
    // same order, or scores would be compared with those of other anchors.
    std::vector<float> want_regressors = joined(output(ob, "Identity_2:0"), output(ob, "Identity_3:0"));
    std::vector<float> want_scores = joined(output(ob, "Identity:0"), output(ob, "Identity_1:0"));
    ASSERT_EQ(regressors.size(), entry.anchors * 16u);
    ASSERT_EQ(scores.size(), std::size_t{entry.anchors});
    ASSERT_EQ(want_regressors.size(), regressors.size());
    ASSERT_EQ(want_scores.size(), scores.size());
    // The tolerance grows with the value: 0.0001 at 0, about 0.0101 at 100. ASSERT stops at the
    // first difference instead of reporting one for each value.
    for (std::size_t i = 0; i < regressors.size(); ++i)
      ASSERT_NEAR(regressors[i], want_regressors[i], 1e-4 * (1 + std::fabs(want_regressors[i]))) << entry.file << " " << i;
    for (std::size_t i = 0; i < scores.size(); ++i)
      ASSERT_NEAR(scores[i], want_scores[i], 1e-4 * (1 + std::fabs(want_scores[i]))) << entry.file << " " << i;
  }
}

TEST(ShippedFaceDetectors, ASixRunPlanThroughFaceRun) {
  // The program's own resource folder and runtime, as face_run finds them.
  Events events;
  Log log;
  subject::ModelEnvironment env;
  env.resource_folder = [] { return std::optional<std::string>(QUILLORA_RESOURCES_DIR); };
  env.events = &events;
  env.log = log.writer();
  env.threads = [] { return 2; };
  Json runtime = Json::parse(read_all(std::string(QUILLORA_RESOURCES_DIR) + "/subject/MANIFEST.json")).at("runtime");
  subject::Runtime cell([runtime](const std::string& folder) { return subject::init_runtime(folder, runtime, "linux-x86_64"); });
  face::FaceState state(face::MANIFEST(), cell);
  const std::vector<Model> plan = {Model::Full, Model::Short, Model::Full, Model::Full, Model::Full, Model::Full};
  std::size_t floats = 0, anchors = 0;
  // Sums input floats and anchors over the plan in one pass. The header below must name the same
  // runs, or the body length would not match.
  for (Model m : plan) floats += face::MANIFEST().entry(m).input_floats(), anchors += face::MANIFEST().entry(m).anchors;
  CommandRequest r;
  r.name = "face_run";
  r.raw = true;
  r.headers = {{"x-ql-plan", "full,short,full,full,full,full"}};
  r.body.assign(floats * 4, 0);  // 0.0f everywhere: a grey picture
  auto answer = face::face_run(state, env, r);
  ASSERT_TRUE(std::holds_alternative<Bytes>(answer)) << message(answer);
  std::vector<float> values = floats_of(std::get<Bytes>(answer));
  EXPECT_EQ(values.size(), anchors * face::kValuesPerAnchor);
  for (float v : values) ASSERT_TRUE(std::isfinite(v));
  // A clean load and run writes nothing to the log.
  EXPECT_TRUE(log.take().empty());
}

}  // namespace
