// Starting a program from a test on POSIX, in a pseudo-terminal or on pipes
// alike.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/environment.h"

namespace quibol {

// Everything the child needs, prepared before the fork: after it only
// async-signal-safe calls are made.
struct Launch {
  // argv[0] is the program's absolute path; an empty cwd keeps the current
  // directory; the settings apply on top of the inherited environment.
  Launch(const std::vector<std::string>& argv_in, const std::string& cwd_in,
         const Environment& settings);

  // In the forked child: standard error to error_fd when one is given, no
  // other descriptor but the standard streams, signals as a fresh process
  // has them, then the program.
  [[noreturn]] void exec_in_child(int error_fd = -1);

  [[noreturn]] static void fail(const char* what, const char* name);

  std::vector<std::string> argv;
  std::string cwd;
  std::vector<std::string> env;
  std::vector<char*> argv_pointers;
  std::vector<char*> env_pointers;
};

// The exit status of a wait status: 128 plus the signal's number for a
// signal.
int exit_status(int wait_status);

void set_nonblocking(int fd);

// What is left until the deadline, never less than nothing.
std::chrono::milliseconds left_until(std::chrono::steady_clock::time_point deadline);

}  // namespace quibol
