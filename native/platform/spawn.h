#pragma once
// Starting a child program with an argument list (never through a shell), waiting for it and capturing its
// standard output and standard error.

#include <string>
#include <vector>

namespace platform {

struct SpawnResult {
  bool started = false;     // false: the program could not be started; see start_error
  std::string start_error;  // system message + " (os error N)" when not started
  int exit_code = -1;       // the exit status; 128 + signal number when the child was killed by a signal
  std::string out;          // captured standard output
  std::string err;          // captured standard error
  bool success() const { return started && exit_code == 0; }
};

// Runs `program` (a path, or a bare name looked up in PATH) with `args` (argv[1..]) and the process's
// environment. Standard input is /dev/null. Waits without a time-out.
SpawnResult run_process(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform
