// WINNER.DAT in the data directory: written here, read only by the game.
#pragma once

#include "textio/board_paths.h"
#include "textio/text_files.h"

namespace quibol {

// Empties the winner-status file, or makes it, and writes "NO WINNER", "0"
// and "X".
void init_winner_status(TextFiles& files, const BoardPaths& board);

}  // namespace quibol
