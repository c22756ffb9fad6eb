// The /R switch: ends one game period.
#pragma once

#include "run/program.h"

namespace quibol {

// Scores every player of the index, resets every player's period statistics
// (name, alias, Banked Time and Bytes Banked stay), adds the bulk time to the
// winner's Banked Time and writes QUIBOL.BUL: the winner bulletin, or the
// no-winner bulletin when nobody scored above 0. Ends the program.
[[noreturn]] void run_period_close(Program& program);

}  // namespace quibol
