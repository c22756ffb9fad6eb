// The parts of a check, each over the board as the CheckContext gives it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "check/check_context.h"
#include "ops/scoring.h"
#include "players/record.h"

namespace quibol {

// What a run that reads QUIBOL.CFG meets before its work
// (ops/close_transaction.h): whether it can make, rename and remove files
// in the data directory, the lock of a run under way or of one that was
// stopped, the journal of a committed close and what finishing it meets,
// and the leftovers of stopped runs in the data directory and the home.
// `config_lines`, how many value lines QUIBOL.CFG has, decides which run
// can finish a committed close.
void check_run_leftovers(CheckContext& context, int config_lines);

// The leader of the index, as the award and the bulletin take him.
struct Leading {
  Leader leader;                 // his id, score text and period statistics
  Winner winner;                 // his id, name, score and Banked Time
  std::optional<Error> refusal;  // why his record cannot take the award
};

// Every line of the index as /R takes it, in its order: a player scored
// and reset, scored but not reset, or passed over, the ranking of the
// standings asked for, the leader, and then the records no run closes.
// Per line it keeps nothing: its memory grows with the data directory's
// names and the standings, never with the index.
std::optional<Leading> walk_index(CheckContext& context, const CheckScope& scope);

// QUIBOL.HIS: whether the next close can append to it, its closes, the
// last `kept` of them, and its lines that are no close's.
void read_history(CheckContext& context, std::size_t kept);

// The closes of QUIBOL.HIS, open as `file`, and the last `kept` of them;
// `no_close` is told the number of each line that is no close's (the
// header excepted). Raises where the file cannot be read.
HistoryRead history_of(InputFile& file, std::size_t kept,
                       const std::function<void(long line)>& no_close);

}  // namespace quibol
