// What starting a program from a test takes: everything the child needs is
// prepared before the fork, so that between fork and exec only
// async-signal-safe calls are made.
#pragma once

#include <string>
#include <vector>

#include "support/environment.h"

namespace quibol {

class Launch {
 public:
  // argv[0] is the program's absolute path; an empty cwd keeps the current
  // directory. The settings apply on top of the inherited environment.
  Launch(const std::vector<std::string>& argv, const std::string& cwd, const Environment& settings);

  // In the child: standard error to error_fd when one is given, every
  // signal the test may ignore or block back to its default, then the
  // program. Ends the child with status 127 when the program cannot start.
  [[noreturn]] void exec_in_child(int error_fd = -1);

 private:
  std::vector<std::string> argv_;
  std::string cwd_;
  std::vector<std::string> env_;
  std::vector<char*> argv_pointers_;
  std::vector<char*> env_pointers_;
};

// A status from waitpid as a shell gives it: the exit status, or 128 plus
// the number of the signal that ended the program.
int exit_status(int wait_status);

}  // namespace quibol
