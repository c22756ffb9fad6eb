// The upgrade (/U): brings an installation of version 1.4 or earlier up to
// date. It asks for the options added since, rewrites QUIBOL.CFG, rebuilds
// the index from a listing of the data directory, resets WINNER.DAT and
// converts every indexed player record to the current layout.
#pragma once

#include "players/listing.h"
#include "players/player_index.h"
#include "run/ending.h"
#include "run/services.h"
#include "textio/board_paths.h"
#include "textio/text.h"

namespace quibol {

// The index rebuild's marks, pause and child processes, on this console.
RebuildScreen rebuild_screen(Console& console);

Ending run_upgrade(Services& run);

// The conversion loop over the index: each legacy record gets Bytes Banked
// and the reserved line, both "0". A record that fails for itself
// (passes_over) is passed over, an index line that can be no id too; a
// record that already has the current layout is left as it is. Ends with
// "Done!" when the index is exhausted, and on a failure of the system with
// a message naming the file.
Ending convert_records(Services& run, const BoardPaths& board, IndexReader& index);

}  // namespace quibol
