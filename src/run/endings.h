// How an operation's run ends, and where it goes on after a failure that its
// stage passes over: the stage-coded error handler and the endings that the
// operations share.
#pragma once

#include "base/error.h"
#include "run/program.h"
#include "textio/text.h"

namespace quibol {

// Where an operation continues after a failure its stage passes over.
enum class ResumePoint {
  period_close_loop,        // the end-of-index test of the period close
  upgrade_loop,             // the end-of-index test of the record conversion
  install_after_directory,  // the wizard's step after creating the data directory
};

// The fixed message of an ending stage (1, 2, 3, 7); empty for the others.
Text stage_message(Stage stage);

// Entered with every failure. For stages 1, 2, 3, 7 and 0 it shows the
// stage's message on a cleared screen and ends the program; for stages 4, 5
// and 6 it returns the point where the operation goes on.
ResumePoint handle_error(Program& program, const Error& error);

// For the operations' resume points: hands the failure to the handler and
// returns only if the handler continues exactly here.
void resume_here(Program& program, const Error& error, ResumePoint here);

// Closes all files and shows "Done!" alone at row 1, column 1.
[[noreturn]] void done_exit(Program& program);
// Shows one message in 7 on 0 at row 11, column 1 of a cleared screen and ends.
[[noreturn]] void end_with_message(Program& program, const Text& message);
// The same for a message the failure caused: the run ends with status 1 and
// the failure on the report.
[[noreturn]] void fail_with_message(Program& program, const Text& message, const Error& error);
// A failure that no step of the operation could take (memory that ran out
// between its steps): the stage's message, or the empty screen of stage 0,
// and the failure on the report.
[[noreturn]] void end_on_failure(Program& program, const Error& error);
// Closes every file still open and ends the program with status 0.
[[noreturn]] void end_program(Program& program);

}  // namespace quibol
