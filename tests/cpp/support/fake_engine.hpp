/*
 * Lets tests decide what a model run answers and when it ends, without a real model. A run records
 * its inputs, counts itself as started, then waits while the engine is held. It ends with the
 * chosen outputs after release(), or with a failure once its options are terminated. Engine and
 * sessions share one mutex and one condition variable, used both by held runs and by tests waiting
 * for runs to start. To catch a job midway, call hold() first, start the job, then
 * wait_for_runs().
 */
#pragma once
// A stand-in for ONNX Runtime: sessions answer chosen arrays, can be held
// inside a run until released, and honour terminate like the real runtime.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "onnx/onnx.hpp"

namespace fake {

using quillora_lib::onnx::Bytes;
using quillora_lib::onnx::Engine;
using quillora_lib::onnx::Failure;
using quillora_lib::onnx::Input;
using quillora_lib::onnx::Outputs;
using quillora_lib::onnx::Result;
using quillora_lib::onnx::RunOptions;
using quillora_lib::onnx::Session;

inline constexpr const char* kTerminated = "Exiting due to terminate flag being set to true.";

class FakeRunOptions : public RunOptions {
 public:
  void terminate() override;
  // Atomic because terminate() sets it without holding the engine's mutex.
  std::atomic<bool> terminated{false};
  // Null until a run fills it in. A terminate before that only sets the flag, and the run then
  // fails as soon as it reaches its wait.
  std::condition_variable* wake = nullptr;
  std::mutex* wake_lock = nullptr;
};

class FakeEngine;

class FakeSession : public Session {
 public:
  explicit FakeSession(FakeEngine& engine) : engine_(engine) {}
  Result<Outputs> run(const std::vector<Input>& inputs, RunOptions& options) override;

 private:
  // Not owned: the engine must outlive its sessions.
  FakeEngine& engine_;
};

class FakeEngine : public Engine {
 public:
  Result<std::unique_ptr<Session>> open_session(const Bytes& model, int threads) override;
  Result<std::shared_ptr<RunOptions>> new_run_options() override;

  // What every run answers.
  void answer(Outputs outputs) {
    std::lock_guard lock(mutex);
    outputs_ = std::move(outputs);
  }
  // Runs wait inside until release() (or their terminate).
  void hold() {
    std::lock_guard lock(mutex);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      held_ = false;
    }
    changed.notify_all();
  }
  // Waits until `n` runs have started.
  void wait_for_runs(int n) {
    // The count never goes back, so a test's second job is waited for with 2, even after the first
    // has ended.
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return runs_started >= n; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  int sessions_opened = 0;
  int last_threads = 0;
  int runs_started = 0;
  std::vector<std::vector<Input>> inputs_seen;  // their data pointers are stale after the run
  // Copies of the input values, by run, then input, then value; these stay readable after the run.
  std::vector<std::vector<std::vector<float>>> values_seen;
  std::string open_failure;  // non-empty: open_session fails with it

 private:
  friend class FakeSession;
  Outputs outputs_;
  bool held_ = false;
};

inline void FakeRunOptions::terminate() {
  terminated = true;
  if (wake) {
    // The flag is set before the lock is taken. A run that has just tested its condition holds the
    // mutex until it sleeps, so this wake-up cannot fall in between and get lost.
    std::lock_guard lock(*wake_lock);
    wake->notify_all();
  }
}

inline Result<Outputs> FakeSession::run(const std::vector<Input>& inputs, RunOptions& options) {
  // The cast is unchecked, so the options must come from this engine's new_run_options().
  auto& fake_options = static_cast<FakeRunOptions&>(options);
  std::unique_lock lock(engine_.mutex);
  fake_options.wake = &engine_.changed;
  fake_options.wake_lock = &engine_.mutex;
  engine_.inputs_seen.push_back(inputs);
  std::vector<std::vector<float>> values;
  for (const auto& in : inputs) values.emplace_back(in.data, in.data + in.count);
  engine_.values_seen.push_back(std::move(values));
  // Counted before the wait, so wait_for_runs() returns while the run is still held. Waiting gives
  // up the mutex, which lets release() and terminate() get in.
  ++engine_.runs_started;
  engine_.changed.notify_all();
  engine_.changed.wait(lock, [&] { return !engine_.held_ || fake_options.terminated.load(); });
  // Terminate wins even if the engine was released as well.
  if (fake_options.terminated) return Failure{kTerminated};
  return engine_.outputs_;
}

inline Result<std::unique_ptr<Session>> FakeEngine::open_session(const Bytes&, int threads) {
  std::lock_guard lock(mutex);
  // A failed opening leaves the session count and the thread count as they were.
  if (!open_failure.empty()) return Failure{open_failure};
  ++sessions_opened;
  last_threads = threads;
  return std::unique_ptr<Session>(std::make_unique<FakeSession>(*this));
}

inline Result<std::shared_ptr<RunOptions>> FakeEngine::new_run_options() {
  return std::shared_ptr<RunOptions>(std::make_shared<FakeRunOptions>());
}

}  // namespace fake
