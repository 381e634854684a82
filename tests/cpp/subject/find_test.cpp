// Background-removal jobs on a stand-in runtime: progress, cancellation,
// newest request wins, remembered load failures.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "subject/subject.hpp"
#include "support/fake_engine.hpp"
#include "support/model_fixture.hpp"

using namespace quillora_lib;
using namespace model_fixture;

namespace {

// Side of the square model output the engine answers with, so one answer holds 4 × 4 = 16 values.
constexpr std::uint32_t kSide = 4;

// Members are built in this order, and later ones use earlier ones: the manifest needs the folder
// to put the model file in, and the state needs both manifest and runtime. Keep the order when
// adding a member.
struct Rig {
  ResourceFolder folder;
  std::shared_ptr<fake::FakeEngine> engine = std::make_shared<fake::FakeEngine>();
  subject::Runtime runtime{[this](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> {
    return engine;
  }};
  subject::model::Manifest manifest =
      subject_manifest("birefnet-lite-512-w8.onnx", folder.put("subject", "birefnet-lite-512-w8.onnx", "model"), kSide);
  subject::SubjectState state{manifest, runtime};
  Events events;
  Log log;
  subject::ModelEnvironment env = environment(folder, events, log);

  Rig() { engine->answer({onnx::Output{"output_image", {1, 1, kSide, kSide}, std::vector<float>(16, 0.7f), {}}}); }

  // The body is width × height × 4 bytes, so the default 2 × 2 picture sends 16. The size_t cast
  // makes the product use the wider type.
  CommandRequest request(std::uint32_t job, std::uint32_t width = 2, std::uint32_t height = 2) {
    CommandRequest r;
    r.name = "subject_find";
    r.raw = true;
    r.headers = {{"x-ql-job", std::to_string(job)}, {"x-ql-width", std::to_string(width)},
                 {"x-ql-height", std::to_string(height)}};
    r.body.assign(std::size_t(width) * height * 4, 255);
    return r;
  }
  // Runs the job on a thread of its own, so the test can hold, cancel or replace it meanwhile. The
  // request is copied into the closure, but the rig is only pointed to. It must outlive the job,
  // which it does when declared before the future, whose destructor waits.
  std::future<CommandReply> find(std::uint32_t job) {
    return std::async(std::launch::async, [this, r = request(job)] { return subject::subject_find(state, env, r); });
  }
};

// The fraction is passed as text because the events are compared letter for letter: "1.0" and "1"
// would differ.
std::string progress(std::uint32_t job, const char* stage, const char* fraction) {
  return std::string("subject-progress {\"job\":") + std::to_string(job) + ",\"stage\":\"" + stage +
         "\",\"fraction\":" + fraction + "}";
}

// Compares the whole JSON text, so an additional field fails too. A failed ASSERT leaves only this
// helper; the calling test goes on.
void expect_failure(const CommandReply& reply, const char* kind, const std::string& message) {
  ASSERT_EQ(reply.kind, CommandReply::Kind::Failure);
  EXPECT_EQ(reply.json.dump(), Json({{"kind", kind}, {"message", message}}).dump());
}

}  // namespace

TEST(SubjectFind, SendsItsProgressAndTheMaskFrame) {
  Rig rig;
  auto first = subject::subject_find(rig.state, rig.env, rig.request(7));
  ASSERT_EQ(first.kind, CommandReply::Kind::Raw) << first.json.dump();
  // A 20-byte header, then one mask byte for each of the 2 × 2 pixels. The engine answers 0.7
  // everywhere, and 0.7 × 255 = 178.5 rounds to 179.
  EXPECT_EQ(first.bytes.size(), 20u + 4u);
  EXPECT_EQ(first.bytes[20], 179);
  EXPECT_EQ(rig.events.take(),
            (std::vector<std::string>{progress(7, "preparing", "0.05"), progress(7, "loading", "0.1"),
                                      progress(7, "finding", "0.2"), progress(7, "finishing", "0.9"),
                                      progress(7, "finishing", "1.0")}));
  // The times in these lines vary, so only the fixed parts are checked; rfind with position 0 is a
  // prefix test.
  auto lines = rig.log.take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("[quillora] subject model loaded in ", 0), 0u);
  EXPECT_NE(lines[0].find(" ms (3 threads)"), std::string::npos);
  EXPECT_EQ(lines[1].rfind("[quillora] subject found in ", 0), 0u);
  EXPECT_EQ(rig.engine->last_threads, 3);

  // The model stays loaded: no "loading" for the next job.
  subject::subject_find(rig.state, rig.env, rig.request(8));
  EXPECT_EQ(rig.events.take(),
            (std::vector<std::string>{progress(8, "preparing", "0.05"), progress(8, "finding", "0.2"),
                                      progress(8, "finishing", "0.9"), progress(8, "finishing", "1.0")}));
  // The count is still one after two jobs, so the second ran on the session the first had opened.
  EXPECT_EQ(rig.engine->sessions_opened, 1);
  EXPECT_FALSE(rig.state.running.running_job());
}

TEST(SubjectFind, CancelStopsOnlyTheRunningJobsNumber) {
  Rig rig;
  rig.engine->hold();
  auto job = rig.find(7);
  // The job must be inside the engine before the cancel is sent. Otherwise the cancel could come
  // before the job is registered, and the test would prove nothing.
  rig.engine->wait_for_runs(1);
  subject::subject_cancel(rig.state, 8);  // another number: nothing happens
  rig.engine->release();
  EXPECT_EQ(job.get().kind, CommandReply::Kind::Raw);

  rig.engine->hold();
  auto cancelled = rig.find(9);
  // Runs are counted over the engine's whole life, so the second job is run 2.
  rig.engine->wait_for_runs(2);
  subject::subject_cancel(rig.state, 9);
  // The engine is still held here, so get() can return only because the cancel ended the run.
  // Releasing first would let the job finish normally.
  expect_failure(cancelled.get(), "cancelled", "cancelled");
  rig.engine->release();
}

TEST(SubjectFind, ANewerRequestCancelsTheOneRunning) {
  Rig rig;
  rig.engine->hold();
  auto first = rig.find(1);
  // Makes sure job 1 is the one running when job 2 arrives; started together, the two could
  // register in either order.
  rig.engine->wait_for_runs(1);
  auto second = rig.find(2);
  // Nothing has been released yet, so job 1 ends through the arrival of job 2 alone. Job 2 then
  // waits in the engine until release().
  expect_failure(first.get(), "cancelled", "cancelled");
  rig.engine->wait_for_runs(2);
  rig.engine->release();
  EXPECT_EQ(second.get().kind, CommandReply::Kind::Raw);
}

TEST(SubjectFind, AReloadedPageReusingANumberDoesNotLoseTheNewJob) {
  // The old job 1 is still finishing when the reloaded page's job 1 starts;
  // the old one's clean-up must not remove the new record.
  Rig rig;
  // Both jobs have the number 1, so only the flag returned by start() tells them apart. That is
  // why finish() and install_run_options() take the flag and not the number.
  auto old_flag = rig.state.running.start(1);
  auto new_flag = rig.state.running.start(1);
  rig.state.running.finish(old_flag);
  rig.state.running.install_run_options(old_flag, nullptr);
  ASSERT_EQ(rig.state.running.running_job(), 1u);
  // The cancel has to reach the newer job's flag, which shows that the late calls with the old
  // flag left its record in place.
  rig.state.cancel_running(1);
  EXPECT_TRUE(new_flag->load());
  rig.state.running.finish(new_flag);
  EXPECT_FALSE(rig.state.running.running_job());
}

TEST(SubjectFind, AMissingModelIsLoggedOnceAndRememberedUntilRelease) {
  Rig rig;
  std::filesystem::remove(rig.folder.subject() + "/birefnet-lite-512-w8.onnx");
  expect_failure(subject::subject_find(rig.state, rig.env, rig.request(1)), "unavailable",
                 "birefnet-lite-512-w8.onnx is missing");
  EXPECT_EQ(rig.log.take(), std::vector<std::string>{"[quillora] subject model unavailable: birefnet-lite-512-w8.onnx is missing"});
  EXPECT_EQ(rig.events.take(), (std::vector<std::string>{progress(1, "preparing", "0.05"), progress(1, "loading", "0.1")}));

  expect_failure(subject::subject_find(rig.state, rig.env, rig.request(2)), "unavailable",
                 "birefnet-lite-512-w8.onnx is missing");
  // The second failure is answered from memory: the same message, but no log line and no "loading"
  // event.
  EXPECT_TRUE(rig.log.take().empty());
  EXPECT_EQ(rig.events.take(), std::vector<std::string>{progress(2, "preparing", "0.05")});

  subject::subject_release(rig.state);
  // The same contents as before, so the checksum in the manifest still fits once the release has
  // cleared the remembered failure.
  rig.folder.put("subject", "birefnet-lite-512-w8.onnx", "model");
  EXPECT_EQ(subject::subject_find(rig.state, rig.env, rig.request(3)).kind, CommandReply::Kind::Raw);
}

TEST(SubjectFind, RefusalsTouchNoState) {
  Rig rig;
  rig.engine->hold();
  auto running = rig.find(5);
  rig.engine->wait_for_runs(1);
  // A valid job 6 would cancel job 5 as the newer request. The 0 × 0 size has to be refused before
  // that happens, so job 5 stays registered and finishes.
  auto bad = rig.request(6, 0, 0);
  expect_failure(subject::subject_find(rig.state, rig.env, bad), "invalid", "picture must be 1\u20133000 px a side");
  EXPECT_EQ(rig.state.running.running_job(), 5u);
  rig.engine->release();
  EXPECT_EQ(running.get().kind, CommandReply::Kind::Raw);
}

TEST(SubjectFind, WithoutAResourceFolderNothingIsRemembered) {
  Rig rig;
  rig.env.resource_folder = [] { return std::optional<std::string>(); };
  expect_failure(subject::subject_find(rig.state, rig.env, rig.request(1)), "unavailable",
                 "no resource folder: the program has no resources folder");
  // An empty open_failure means the next request is not answered with this failure from memory.
  EXPECT_FALSE(rig.state.open_failure);
}
