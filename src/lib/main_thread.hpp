#pragma once
// Running work on the main thread (the window and web view event loop).
#include <functional>

namespace quillora_lib {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Queues `task` to run on the main thread, in the order queued; false when
  // the event loop can no longer be reached.
  virtual bool post(std::function<void()> task) = 0;
};

}  // namespace quillora_lib
