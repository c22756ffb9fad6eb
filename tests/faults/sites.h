// The small installations the fault and crash tests run each operation
// over, and the players they hold, whose values follow from a seed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/crlf.h"
#include "support/installation_tree.h"

namespace quibol {

// The six value lines of a configuration with bulk time 30 for a weekly
// game, followed by the reserved lines and the empty line.
std::vector<std::string> current_config();
// Lines 1 to 3 of a configuration of the older versions.
std::vector<std::string> legacy_config();

// The 15 lines of a player record whose values follow from the seed; the
// score (the sum of the match counters) is score_of_seed(seed).
std::vector<std::string> player_lines(int seed);
int score_of_seed(int seed);
// Its first 13 lines: the layout of the older versions.
std::vector<std::string> legacy_player_lines(int seed);
// What the period close leaves of the record: the period statistics and the
// reserved line "0", Banked Time increased by `bulk_time` for the winner.
std::vector<std::string> reset_player_lines(int seed, int bulk_time = 0);

// What a run with standard output on a pipe or a file leaves there: its
// final screen as plain text, here one that holds `text` alone on `row`
// (row 0: the empty screen, which leaves nothing).
std::string plain_screen(int row, const std::string& text);

// True for the names of the files the program keeps only while it runs:
// temporary and staged files, the close's journal and its lock.
bool is_leftover_name(const std::string& name);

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
// The first of the players with the highest score: the period's winner.
int winner_seed(const std::vector<int>& seeds);

// The switch and the keys that run the site's operation to its end.
struct SiteRun {
  const char* switch_text;
  const char* keys;
};
SiteRun run_of(Site site);

// The site with the given players in the index's order; the sites without
// players take no notice of them.
void build(Site site, const InstallationTree& tree, const std::vector<int>& seeds = player_seeds);

std::string record_name(int seed);
// The bulletin a committed close left staged.
inline const std::string staged_bulletin = "@CLS@ the bulletin of the interrupted close\r\n";
// Where a file of the installation lies in a snapshot of its tree:
// QUIBOL.CFG in the home directory, every other name in the data directory.
std::string key_of(const std::string& name);

// The files of a tree by their keys, as TempTree::files gives them.
using Snapshot = std::map<std::string, std::string>;
// The first file in which the actual tree is not the expected one, told with
// the bytes it holds (CR and LF shown as \r and \n); empty when they agree.
std::string first_difference(const Snapshot& expected, const Snapshot& actual);
// The bytes with CR, LF and other control bytes shown as escapes, cut after
// `limit` bytes.
std::string printable(const std::string& bytes, std::size_t limit = 200);
// A winner bulletin with the date after "Ending " made `date`: the one part
// of a close's result that depends on the day it ran.
std::string with_bulletin_date(std::string bulletin, const std::string& date);
// QUIBOL.HIS with the time of every close (the first field of each line
// after the header) made `when`: the close's moment, to the second.
std::string with_history_times(const std::string& history, const std::string& when);

}  // namespace quibol
