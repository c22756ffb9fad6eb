// The installation wizard (/N): asks the sysop for the home directory, the
// time bank and the winner's bulk time, creates the data directory, writes
// QUIBOL.CFG and a fresh WINNER.DAT.
#pragma once

#include "run/program.h"

namespace quibol {

// Never returns: ends the program with "Done!", the refusal, or a message
// naming the file that could not be written.
[[noreturn]] void run_install(Program& program);

}  // namespace quibol
