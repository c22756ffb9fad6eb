// The /B switch: PLAYERS.LST, every indexed player's record as plain text
// for the sysop to read with a file lister.
#pragma once

#include "run/program.h"

namespace quibol {

// Writes one 17-line block per index line into the data directory's
// PLAYERS.LST and ends the program. Sets no stage: any failure ends it with
// an empty screen, the blocks written so far kept.
[[noreturn]] void run_players_list(Program& program);

}  // namespace quibol
