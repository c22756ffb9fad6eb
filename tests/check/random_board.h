// Boards drawn from a seed, with what a sysop's board comes to hold: ties,
// negative scores, match counters whose sum leaves the 16-bit range, ids
// without records, read-only records, records of too few lines and of the
// 13 lines of version 1.4, ids listed twice (once in other case), index
// lines that can be no id, records the index does not name, long ids, ids
// of code page 437's letters in both cases; now and then a winner whose
// record cannot take the award, a bulletin that cannot be replaced, a
// winner whose name no bulletin line can hold, and the leftovers of runs
// that were stopped. Where the host can, also records that are immutable
// or append-only, on a read-only mount or a mount point, and records spelt
// as others but for case. A seed draws the same board on every host.
#pragma once

#include <array>
#include <filesystem>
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
  // Drawn where the host has them (BoardSystem):
  immutable,        // a record of 15 lines the kernel keeps from change
  append_only,      // the same, to which the kernel lets data only be added
  read_only_mount,  // a record of 15 lines under a read-only mount of its own
  mount_point,      // a record of 15 lines mounted over itself: no file renamed over it
  twin,             // a record of 15 lines beside another spelt as it but for case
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

// What the drawing may ask of the host beyond ordinary files.
struct Draws {
  bool system = false;  // immutable, append-only and read-only-mounted records
  bool twins = false;   // names that differ in case alone, which Windows cannot hold
};

struct RandomBoard {
  unsigned seed = 0;
  std::vector<BoardEntry> entries;    // in the index's order
  std::vector<BoardEntry> unindexed;  // records the index does not name
  enum class Bulletin { none, replaceable, read_only } bulletin = Bulletin::none;
  // What runs that were stopped left: a replacement of QUIBOL.CFG in the
  // home, a temporary file in the data directory, alone, with the lock of
  // the stopped run, or read-only with that lock.
  bool home_leftover = false;
  enum class Leftover {
    none,
    alone,
    with_lock,
    read_only_with_lock
  } data_leftover = Leftover::none;
};

RandomBoard random_board(unsigned seed, Draws draws = {});

// What a board asks of the host beyond its files, as the POSIX suite does
// it: each is undone when the object goes, before the tree is removed.
class BoardSystem {
 public:
  virtual ~BoardSystem() = default;
  virtual void make_immutable(const std::filesystem::path& file) = 0;
  virtual void make_append_only(const std::filesystem::path& file) = 0;
  virtual void mount_read_only(const std::filesystem::path& file) = 0;
  virtual void mount_over(const std::filesystem::path& file) = 0;
};

// The board in the tree: QUIBOL.CFG with bulk time 30, WINNER.DAT, the
// index, the records and last week's bulletin, if any; `system` for the
// traits that need it.
void lay_out(const RandomBoard& board, const InstallationTree& tree, BoardSystem* system = nullptr);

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

// The board laid out in the tree: the check, in process and as the
// program's document, tells it as the rules foresee it, and quibol /R then
// does what the check said.
void expect_drawn_board(const RandomBoard& board, const InstallationTree& tree);

}  // namespace quibol
