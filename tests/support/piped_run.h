// A program run with its standard input, output and error on pipes, on any
// host: the real programs as a script or an event batch runs them.
//
//   const PipedRun run = run_piped({QUIBOL_CMD_BINARY, "/C", "DIR C:\\"}, tree.host(),
//                                  {{"QUIBOL_DRIVE_C", tree.host()}});
//   EXPECT_EQ(run.status, 0) << run.err;
//
// Timeouts only bound how long a test waits for something that should
// happen; they never measure speed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/environment.h"

namespace quibol {

inline constexpr std::chrono::milliseconds default_timeout{10000};

struct PipedRun {
  int status = -1;  // the exit status (128 plus the signal's number for a signal on
                    // POSIX); -1 when killed at the timeout
  std::string out;
  std::string err;
};

// Runs the program (argv[0], its absolute path) in `cwd` (the current
// directory when empty), with the settings on top of the inherited
// environment and the bytes on a standard input pipe that is closed after
// them, and collects standard output and error (neither a terminal).
PipedRun run_piped(const std::vector<std::string>& argv, const std::string& cwd = {},
                   const Environment& environment = {}, const std::string& stdin_bytes = {},
                   std::chrono::milliseconds timeout = default_timeout);

}  // namespace quibol
