// A program started in the background, as the crash and power-cut tests
// start quibol: the keys on a pipe that is closed after them, standard
// output and error to a file, and the test free to act while it runs.
//
//   BackgroundRun run({QUIBOL_BINARY, "/R"}, home, environment, "", screen);
//   if (!run.ends_within(moment))
//     run.signal(SIGKILL);
//   const int status = run.wait();
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/environment.h"

namespace quibol {

class BackgroundRun {
 public:
  // As Launch takes the program, the directory and the settings.
  BackgroundRun(const std::vector<std::string>& argv, const std::string& cwd,
                const Environment& environment, const std::string& keys,
                const std::filesystem::path& output);
  // Kills and reaps a program that was not waited for.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits at most `limit` for the program to end; true when it has ended.
  bool ends_within(std::chrono::microseconds limit);
  // Nothing once the program has been reaped.
  void signal(int signal_number);
  // Waits for the end: the exit status, or 128 plus the signal's number.
  int wait();

 private:
  pid_t pid_ = -1;
  int ended_fd_ = -1;  // the process's pidfd: readable once it has ended
  int status_ = -1;
  bool reaped_ = false;
};

}  // namespace quibol
