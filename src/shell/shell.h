// The program shell: start-up, switch dispatch and the help screen.
#pragma once

#include <string>
#include <vector>

#include "run/program.h"

namespace quibol {

// An operation chosen by a switch. It never returns: it ends the program.
using Operation = void (*)(Program&);

struct Switch {
  const char* text;  // upper case, as the command tail is compared
  Operation operation;
};

// The start-up sequence: takes the command tail, shows the banner, and runs
// the operation of the first switch equal to the upper-cased tail ("/?" and
// anything else: the help screen). Returns the exit status: 0 for an ending
// the operation calls a success, 1 for one a failure caused, 2 for a command
// tail that is no switch. What the report has to say waits in
// program.report, the screen left above it.
int run_quibol(Program& program, const std::vector<std::string>& arguments,
               const std::vector<Switch>& switches);

// Who speaks in the run's reason lines: "quibol /R" for a switch, "quibol"
// for a tail that is none.
std::string speaker_of(const std::vector<std::string>& arguments,
                       const std::vector<Switch>& switches);

[[noreturn]] void show_help(Program& program);

}  // namespace quibol
