#include <csignal>

#include "shell/run.hpp"

int main(int argc, char** argv) {
  // Writes to a closed standard error or socket must never end the process.
  std::signal(SIGPIPE, SIG_IGN);
  return quillora_lib::run(argc, argv);
}
