// The small installations the fault tests run each operation over.
#pragma once

#include <string>
#include <vector>

#include "faults/installation_tree.h"

namespace quibol {

enum class Site {
  period_close,  // three players, 23 the winner with the highest score, 17 the next
  no_winner,     // an empty index
  upgrade,       // version 1.4: three-line QUIBOL.CFG, 13-line records, a stale index
  install,       // drive C with an empty C:\WILDCAT\ and nothing else
  players_list,  // as for the period close
  // A period close of the players above that a killed run left behind:
  committed_close,  // committed: its journal, staged files and lock are there
  staged_close,     // not committed: staged files and a journal draft, no journal
};

inline const std::vector<int> player_seeds = {17, 23, 42};
inline constexpr int bulk_time = 30;

// The switch and the keys that run the site's operation to its end.
struct SiteRun {
  const char* switch_text;
  const char* keys;
};
SiteRun run_of(Site site);

void build(Site site, const InstallationTree& tree);

std::string record_name(int seed);
// The bulletin a committed close left staged.
inline const std::string staged_bulletin = "@CLS@ the bulletin of the interrupted close\r\n";
// Where a file of the installation lies in a snapshot of its tree:
// QUIBOL.CFG in the home directory, every other name in the data directory.
std::string key_of(const std::string& name);

}  // namespace quibol
