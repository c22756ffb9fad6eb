// The /B switch: PLAYERS.LST, every indexed player's record as plain text
// for the sysop to read with a file lister.
#pragma once

#include "run/ending.h"
#include "run/services.h"

namespace quibol {

// Writes one 17-line block per index line into the data directory's
// PLAYERS.LST. Any failure ends the run on an empty screen, the blocks
// written so far kept.
Ending run_players_list(Services& run);

}  // namespace quibol
