#pragma once

namespace quillora_lib {
// Assembles the application and runs it until it quits; returns the exit status.
int run(int argc, char** argv);
}
