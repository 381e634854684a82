#pragma once

namespace quillora_lib {

// Start-up timing: with QUILLORA_LAUNCH_TRACE set, each step of the start
// writes one line to standard error with the milliseconds since the first
// step and the wall-clock time (milliseconds since the epoch, the clock the
// launch benchmark reads), so a slow step shows which one it is. Without the
// switch a step costs one cached check.
void launch_step(const char* step);
// Whether the switch is on (to skip building a step's text when it is not).
bool launch_tracing();

}  // namespace quillora_lib
