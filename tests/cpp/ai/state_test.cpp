// The image tools' runner on a stand-in runtime: opening on first use,
// remembered failures per kind, one job at a time, cancellation.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ai/ai.hpp"
#include "support/fake_engine.hpp"
#include "support/model_fixture.hpp"

using namespace quillora_lib;
using namespace model_fixture;
using ai::AiModelKind;

namespace {

// Members are built in this order, and it matters: runtime hands out engine, and env takes folder,
// events and log. The runtime's callback captures this, so a rig must stay where it was built.
struct Rig {
  ResourceFolder folder;
  std::shared_ptr<fake::FakeEngine> engine = std::make_shared<fake::FakeEngine>();
  subject::Runtime runtime{[this](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> {
    return engine;
  }};
  ai::models::Manifest manifest;
  std::unique_ptr<ai::AiState> state;
  Events events;
  Log log;
  subject::ModelEnvironment env = environment(folder, events, log);

  Rig() {
    // Each kind gets its own model file, named after its manifest key, such as outline.onnx. The
    // state is made only after this loop because it is given the filled manifest.
    for (AiModelKind kind : ai::models::kAllKinds) {
      std::string file = std::string(ai::models::manifest_key(kind)) + ".onnx";
      manifest.models[ai::models::index_of(kind)] = {file, folder.put("ai", file, file), 0, {"input"}, {"output"}, "MIT"};
    }
    state = std::make_unique<ai::AiState>(manifest, runtime);
    engine->answer({onnx::Output{"output", {1}, {0.5f}, {}}});
  }

  // A tool body: the model run through the runner, its one value as a frame.
  ai::PictureBody body(AiModelKind kind) {
    // The returned closure outlives this call, so kind is captured by value. Inside it, the run
    // callback writes value by reference, and value is read only after run_model has returned
    // without a failure.
    return [kind](ai::AiState& s, const ai::ModelEnvironment& env, ai::PictureRequest picture,
                  const ai::CancelFlag& cancel) -> std::variant<CommandReply, CommandError> {
      float value = 0;
      auto failure = ai::run_model(s, env, kind, cancel, [&](onnx::Session& session, onnx::RunOptions& options) {
        // The input refers to this variable by address, so it has to stay alive until the run
        // ends.
        float in = 1;
        auto out = session.run({onnx::Input{"input", {1}, &in, 1}}, options);
        if (auto* f = std::get_if<onnx::Failure>(&out)) return std::optional(ai::failed_from_ort(*f));
        value = std::get<onnx::Outputs>(out)[0].values[0];
        return std::optional<CommandError>();
      });
      if (failure) return ai::end_failure(*failure, cancel);
      return CommandReply::raw(ai::prep::encode(picture.width, picture.height, 1, {0}, value));
    };
  }
  // Runs the command on its own thread, so a test can act while the engine is held. The future's
  // destructor waits for that thread, so a held run must be released or cancelled before the test
  // ends. The four body bytes are one RGBA pixel.
  std::future<CommandReply> outline(std::uint32_t job) {
    CommandRequest r;
    r.name = "ai_outline";
    r.raw = true;
    r.headers = {{"x-ql-job", std::to_string(job)}, {"x-ql-width", "1"}, {"x-ql-height", "1"}};
    r.body.assign(4, 0);
    return std::async(std::launch::async, [this, r] {
      return ai::picture_command(*state, env, r, 3000, 0, body(AiModelKind::Outline));
    });
  }
};

std::string failure_of(const CommandReply& reply) { return reply.kind == CommandReply::Kind::Failure ? reply.json.dump() : "(answer)"; }

const std::string kCancelled = R"({"kind":"cancelled","message":"cancelled"})";

}  // namespace

TEST(AiRunner, OpensOnFirstUseAndLogsEachRun) {
  Rig rig;
  EXPECT_EQ(rig.outline(1).get().kind, CommandReply::Kind::Raw);
  EXPECT_EQ(rig.outline(2).get().kind, CommandReply::Kind::Raw);
  EXPECT_EQ(rig.engine->sessions_opened, 1);
  // Two runs give three lines: one for loading and one per run. Times vary, so only the fixed text
  // around them is compared.
  auto lines = rig.log.take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("[quillora] Outline model loaded in ", 0), 0u);
  EXPECT_NE(lines[0].find(" ms (3 threads)"), std::string::npos);
  EXPECT_EQ(lines[1].rfind("[quillora] Outline ran in ", 0), 0u);
  EXPECT_FALSE(rig.state->running.running_job());
}

TEST(AiRunner, AFailedOpenIsRememberedPerKindUntilRelease) {
  Rig rig;
  // The state already exists here, but nothing has been opened yet, so the missing file is found
  // at the first request.
  std::filesystem::remove(rig.folder.ai() + "/outline.onnx");
  const std::string missing = R"({"kind":"unavailable","message":"outline.onnx is missing"})";
  EXPECT_EQ(failure_of(rig.outline(1).get()), missing);
  EXPECT_EQ(rig.log.take(), std::vector<std::string>{"[quillora] Outline unavailable: outline.onnx is missing"});
  // The same failure comes back without a new log line, which shows that it was remembered and not
  // tried again.
  EXPECT_EQ(failure_of(rig.outline(2).get()), missing);
  EXPECT_TRUE(rig.log.take().empty());

  // Other kinds are not affected.
  {
    // ensure_open is called directly here, without the runner, so the test takes the models lock
    // itself. An empty result means that the model opened.
    std::lock_guard lock(rig.state->models_lock);
    EXPECT_FALSE(ai::ensure_open(*rig.state, rig.env, AiModelKind::Upscale));
  }
  rig.log.take();
  // Release closes the Upscale session and also forgets the Outline failure. The third request
  // therefore tries the file again and logs the refusal a second time.
  ai::release(*rig.state);
  EXPECT_FALSE(rig.state->open_models[ai::models::index_of(AiModelKind::Upscale)]);
  EXPECT_EQ(failure_of(rig.outline(3).get()), missing);
  EXPECT_EQ(rig.log.take(), std::vector<std::string>{"[quillora] Outline unavailable: outline.onnx is missing"});
}

TEST(AiRunner, ASessionTheRuntimeRefusesIsNamed) {
  Rig rig;
  rig.engine->open_failure = "Protobuf parsing failed.";
  EXPECT_EQ(failure_of(rig.outline(1).get()),
            R"({"kind":"unavailable","message":"Outline could not be opened: Protobuf parsing failed."})");
}

TEST(AiRunner, ASecondRequestCancelsTheFirst) {
  Rig rig;
  rig.engine->hold();
  auto first = rig.outline(1);
  // Without this wait the second request could arrive before the first is running, and there would
  // be no run to cancel.
  rig.engine->wait_for_runs(1);
  ai::ai_cancel(*rig.state, 5);  // not running: nothing changes
  auto second = rig.outline(2);
  // The engine is still held here, so the first request can only end through its cancellation. The
  // run count goes on from 1, hence the wait for 2 below.
  EXPECT_EQ(failure_of(first.get()), kCancelled);
  rig.engine->wait_for_runs(2);
  rig.engine->release();
  EXPECT_EQ(second.get().kind, CommandReply::Kind::Raw);
}

TEST(AiRunner, ARequestCancelledWhileWaitingNeverOpensItsModel) {
  Rig rig;
  rig.engine->hold();
  auto first = rig.outline(1);
  rig.engine->wait_for_runs(1);
  auto waiting_flag = std::make_shared<std::atomic<bool>>(false);
  auto waiting = std::async(std::launch::async, [&] {
    return ai::run_model(*rig.state, rig.env, AiModelKind::Upscale, waiting_flag,
                         [](onnx::Session&, onnx::RunOptions&) { return std::optional<CommandError>(); });
  });
  // The flag is set while the first run is still held. Wherever the second thread has got to by
  // then, it finds the flag set before it can open Upscale.
  waiting_flag->store(true);
  rig.engine->release();
  EXPECT_EQ(first.get().kind, CommandReply::Kind::Raw);
  auto result = waiting.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->to_json().dump(), kCancelled);
  EXPECT_EQ(rig.engine->sessions_opened, 1);  // the outline's only
}

TEST(AiRunner, RefusedPicturesLeaveTheRunningJobAlone) {
  Rig rig;
  rig.engine->hold();
  auto first = rig.outline(4);
  rig.engine->wait_for_runs(1);
  CommandRequest big;
  big.name = "ai_upscale";
  big.raw = true;
  big.headers = {{"x-ql-job", "5"}, {"x-ql-width", "513"}, {"x-ql-height", "1"}};
  // At 513 pixels the picture is one over the limit of 512 passed below. The refusal comes back on
  // the test's own thread while the engine is held, and job 5 never replaces job 4 as the running
  // job.
  big.body.assign(513 * 4, 0);
  EXPECT_EQ(failure_of(ai::picture_command(*rig.state, rig.env, big, 512, 0, rig.body(AiModelKind::Upscale))),
            R"({"kind":"invalid","message":"picture must be at most 512 px a side"})");
  EXPECT_EQ(rig.state->running.running_job(), 4u);
  rig.engine->release();
  EXPECT_EQ(first.get().kind, CommandReply::Kind::Raw);
}

TEST(AiRunner, ReleaseWithNothingOpenAndDuringARun) {
  Rig rig;
  ai::release(*rig.state);
  rig.engine->hold();
  auto first = rig.outline(1);
  rig.engine->wait_for_runs(1);
  ai::release(*rig.state);  // cancels the run, then waits for the lock
  EXPECT_EQ(failure_of(first.get()), kCancelled);
  // open_models is read under the same lock that release takes. The held run needed no release
  // from the engine, because the cancellation ended it.
  std::lock_guard lock(rig.state->models_lock);
  EXPECT_FALSE(rig.state->open_models[ai::models::index_of(AiModelKind::Outline)]);
}
