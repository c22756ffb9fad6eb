// The check of a period close that something ended at a random moment: a
// board large enough for a close to be ended in its middle, the moments to
// end it at, and what the installation may be once one run has looked: as
// it was before the close or as the whole close leaves it, never a third
// state.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>

#include "faults/sites.h"
#include "support/installation_tree.h"

namespace quibol {

// QUIBOL.CFG of a weekly game, the players 1 to `players` (their seeds) and
// all of them in the index, and last week's bulletin.
void build_close_board(const InstallationTree& tree, int players);

// The installation's files as the check compares them: the players list,
// which every run writes anew, left out, and the bulletin's date and the
// history's times taken out so that closes at other moments still compare. Files of the tree
// outside the Wildcat home and drive C are not the installation's.
Snapshot close_state(const InstallationTree& tree);

enum class Settled { before, after, third };
void PrintTo(Settled settled, std::ostream* out);

// The two states a close may leave.
struct CloseStates {
  Snapshot before;
  Snapshot after;

  Settled judge(const Snapshot& now) const;
};

// Moments to end a run at, taken from the length of a whole run: anywhere in
// it, or in its last fifth, where the close commits and puts its files in
// place. A run that ended before its moment shows that runs have become
// quicker (the first one paid for a cold cache): the moments are taken from
// its length from then on, so that they keep landing inside the runs.
class RunMoments {
 public:
  RunMoments(std::chrono::microseconds whole_run, std::uint32_t seed);

  std::chrono::microseconds anywhere();
  std::chrono::microseconds near_end();
  // The n-th moment of a series: anywhere for even n, near the end for odd.
  std::chrono::microseconds of_run(int n) { return n % 2 == 0 ? anywhere() : near_end(); }
  // A run ended on its own after `length`.
  void ended_after(std::chrono::microseconds length);

  std::chrono::microseconds run_length() const { return run_; }

 private:
  std::chrono::microseconds between(std::chrono::microseconds from, std::chrono::microseconds to);

  std::chrono::microseconds run_;
  std::mt19937 random_;
};

}  // namespace quibol
