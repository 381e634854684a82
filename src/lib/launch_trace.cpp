/*
 * Prints start-up timing lines when an environment variable is set, whatever its value.
 */
#include "lib/launch_trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quillora_lib {

bool launch_tracing() {
  // Read once: the switch does not change while the program runs.
  static const bool enabled = std::getenv("QUILLORA_LAUNCH_TRACE") != nullptr;
  return enabled;
}

void launch_step(const char* step) {
  if (!launch_tracing()) return;
  using namespace std::chrono;
  // Set by the first traced step, which therefore shows about +0 ms. Differences use the steady
  // clock because the wall clock can be adjusted in between.
  static const steady_clock::time_point first = steady_clock::now();
  const double since = duration<double, std::milli>(steady_clock::now() - first).count();
  const double wall = duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
  std::fprintf(stderr, "[quillora] launch %-28s +%7.1f ms  at %.1f\n", step, since, wall);
}

}  // namespace quillora_lib
