// The program shell: start-up, switch dispatch, help screen, the stage-coded
// error handler and the endings the operations share.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "shell/program.h"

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

// Where an operation continues after a failure its stage passes over.
enum class ResumePoint {
  period_close_loop,        // the end-of-index test of the period close
  upgrade_loop,             // the end-of-index test of the record conversion
  install_after_directory,  // the wizard's step after creating the data directory
};

// Entered with every failure. For stages 1, 2, 3, 7 and 0 it shows the
// stage's message on a cleared screen and ends the program; for stages 4, 5
// and 6 it returns the point where the operation goes on.
ResumePoint handle_error(Program& program, const Error& error);

// For the operations' resume points: hands the failure to the handler and
// returns only if the handler continues exactly here.
void resume_here(Program& program, const Error& error, ResumePoint here);

[[noreturn]] void show_help(Program& program);
// Closes all files and shows "Done!" alone at row 1, column 1.
[[noreturn]] void done_exit(Program& program);
// Shows one message in 7 on 0 at row 11, column 1 of a cleared screen and ends.
[[noreturn]] void end_with_message(Program& program, const Text& message);
// The same for a message the failure caused: the run ends with status 1 and
// the failure on the report.
[[noreturn]] void fail_with_message(Program& program, const Text& message, const Error& error);
// Closes every file still open and ends the program with status 0.
[[noreturn]] void end_program(Program& program);

}  // namespace quibol
