// The process and what surrounds it: its environment variables, the
// command interpreter and the child processes it runs, the identity it runs
// as, and its standard streams.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quibol {

// What the screen does around a child process, as the operation that runs
// it hands it in: brought up to date before the child runs, drawn afresh and
// the cursor put back after it, however the run ends.
struct AroundChild {
  std::function<void()> before;
  std::function<void()> after;
};

class ProcessEnvironment {
 public:
  virtual ~ProcessEnvironment() = default;

  virtual std::optional<std::string> variable(const std::string& name) = 0;
  // The program that stands for the DOS COMSPEC when QUIBOL_COMSPEC names
  // none: on POSIX the COMSPEC variable (empty when it is not set); on
  // Windows quibol-cmd.exe beside the running program, since COMSPEC there
  // names the system's own shell, whose DIR the index rebuild cannot read.
  virtual std::string default_interpreter() = 0;
  // Starts the program with the arguments and the program's own environment,
  // input from nowhere, and waits for it; its status is not looked at.
  virtual void run_program(const std::string& program, const std::vector<std::string>& args) = 0;
};

std::unique_ptr<ProcessEnvironment> make_process_environment();

// Run as root, the program takes the identity of the owner of the directory
// it runs from (the Wildcat home) and that directory's group, with no
// supplementary groups, before it opens a single file, unless that owner is
// root. Whatever the board's files then lead it to, it can do no more than
// the board's own user could. Raises when the identity cannot be taken.
void become_owner_of(const std::string& directory);

// Standard input, output and error pass every byte as it is: no CR LF or
// Ctrl-Z translation.
void use_binary_standard_streams();

// From now on a write to an output whose reader has gone (a pipe closed at
// its other end, a terminal that went away) fails and what it carried is
// lost; the program goes on and ends as it would have. On POSIX it ignores
// SIGPIPE; the child processes it runs get the signal's default back.
void outlive_closed_outputs();

}  // namespace quibol
