/*
 * Runs submitted tasks on threads that share one queue, started in the order they were submitted.
 * The destructor lets queued tasks finish before it joins the threads.
 */
#include "worker_pool.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace quillora_lib {

WorkerPool::WorkerPool(std::size_t threads) {
  // hardware_concurrency may return 0 when the number is unknown, so the default is at least 4.
  if (threads == 0) threads = std::max(4u, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Empty after the wait means stopping; while tasks remain, they are still run.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs without the lock, so other threads can take tasks and a task may itself call submit. A
    // std::exception ends only the task, not the thread.
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[quillora] background task failed: %s\n", e.what());
    }
  }
}

}  // namespace quillora_lib
