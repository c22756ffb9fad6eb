// Boards drawn from a seed, with what a sysop's board comes to hold: ties,
// negative scores, match counters whose sum leaves the 16-bit range, ids
// without records, read-only records, records of too few lines and of the
// 13 lines of version 1.4, ids listed twice (once in other case), index
// lines that can be no id, records the index does not name; now and then a
// winner whose record cannot take the award, or a bulletin that cannot be
// replaced. A seed draws the same board on every host.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "check/check_runs.h"
#include "support/installation_tree.h"

namespace quibol {

enum class Trait {
  scored,         // a record of 15 lines
  read_only,      // the same, read-only
  missing,        // no record
  too_few_lines,  // a record of fewer than 15 lines, but not 13
  legacy,         // a record of the 13 lines of version 1.4
  overflow,       // match counters that add up beyond the 16-bit range
  directory,      // a directory where the record would be
  refused,        // an index line that can be no id
  duplicate,      // an id listed before
};

struct BoardEntry {
  Trait trait = Trait::scored;
  std::string line;  // of the index; the id
  // The record's values, where it has one.
  std::string name;  // code page 437
  int banked_time = 0;
  std::array<int, 6> matches{};
  std::size_t lines_kept = 15;  // of too_few_lines

  int score() const;
};

struct RandomBoard {
  unsigned seed = 0;
  std::vector<BoardEntry> entries;    // in the index's order
  std::vector<BoardEntry> unindexed;  // records the index does not name
  enum class Bulletin { none, replaceable, read_only } bulletin = Bulletin::none;
};

RandomBoard random_board(unsigned seed);

// The board in the tree: QUIBOL.CFG with bulk time 30, WINNER.DAT, the
// index, the records and last week's bulletin, if any.
void lay_out(const RandomBoard& board, const InstallationTree& tree);

// What the rules of the close make of the board, as the check is to tell
// it: its findings, every player scored in rank order, and the winner.
struct Foreseen {
  std::vector<FindingKey> findings;  // sorted
  std::vector<StandingKey> standings;
  std::optional<WinnerKey> winner;
  // The lines of standard error that name a player or an index line.
  std::size_t mentioned = 0;
};
Foreseen foreseen(const RandomBoard& board);

}  // namespace quibol
