// WINNER.DAT in the data directory: written here, read only by the game.
#pragma once

#include "textio/files.h"
#include "textio/text.h"

namespace quibol {

// Data directory path + "WINNER.DAT".
Text winner_status_path(const Text& data_directory);

// Replaces the winner-status file with "NO WINNER", "0" and "X", as file
// number 1.
void init_winner_status(Files& files, const Text& data_directory);

}  // namespace quibol
