#pragma once
#include <functional>

#include "lib/main_thread.hpp"

namespace quillora_lib::shell {

// Queues `task` on the main loop; tasks run in the order posted.
void post_main(std::function<void()> task);

class GMainThread : public MainThread {
 public:
  bool post(std::function<void()> task) override;
};

}  // namespace quillora_lib::shell
