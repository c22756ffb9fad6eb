// quibol-check's foresight of a board: what the next /R will do, and what
// needs the sysop's hand first. The board is read with the operations' own
// readers, its names found by their own rules and its files judged as the
// system will judge them for the run, and nothing of it is written,
// created, renamed or removed; the lock of a run under way is never taken
// or tried, only asked about.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "config/config.h"
#include "host/clock.h"
#include "host/file_system.h"
#include "host/process.h"
#include "ops/history.h"
#include "textio/text.h"

namespace quibol {

// What needs the sysop's hand, by a name that stays the same for scripts.
enum class FindingKind {
  config_short,        // QUIBOL.CFG has fewer lines than /R and /B read
  path_too_long,       // the data directory makes /U's commands too long
  index_missing,       // no QUIBOL.IDX: /R closes nothing
  index_unreadable,    // reading the index fails: /R would abandon the close
  refused_line,        // an index line that can be no player id
  no_record,           // an indexed id without a record
  duplicate_id,        // an index line naming a record an earlier line names
  unindexed_record,    // a record the index does not name: never closed
  case_twin,           // a record spelt as another but for case, which the index's id does not find
  passed_over,         // a record /R would pass over
  needs_upgrade,       // a 13-line record: /R passes it over until /U converts it
  not_reset,           // /R scores the record but cannot reset it
  close_abandoned,     // something that keeps /R from closing the period
  refused_file,        // a file the runs will not open: a link, a pipe, a directory
  owner_cannot_write,  // a file the home's owner, and so the game, cannot write
  interrupted_close,   // the journal of a committed close: the next run finishes it
  staged_leftovers,    // staged files of a close that never committed
  lock_present,        // the lock file of a run that was stopped
  leftover,            // a temporary file a stopped run left behind
  winner_status_missing,
  history_line,  // a line of QUIBOL.HIS that is no close's
};

// The stable name of a kind, as --json gives it: "no_record".
const char* finding_kind_name(FindingKind kind);

// Of each kind, this many findings are named one by one; the rest are
// counted, as a run names the players it passes over.
inline constexpr long findings_named = 50;

// What a finding is about: a player, a line of the index, or a file.
struct Subject {
  Text id;           // a player's id, or the text of an index line (code page 437)
  long line = 0;     // a line of the index, or of QUIBOL.HIS, from 1; 0 for none
  Text file;         // a DOS path (a player's record, for a player)
  std::string host;  // the host path of the file, where there is one
};

struct Finding {
  FindingKind kind;
  Subject subject;
  std::string reason;
  std::string advice;  // what to do
  // The next /R would not close the period for it.
  bool stops_close = false;
};

struct Standing {
  long rank = 0;
  Text id;
  Text name;
  Text alias;
  std::int16_t score = 0;
  std::array<Text, 6> matches;  // One Match to Six Matches, as stored
  Text banked_time;
};

struct Winner {
  Text id;
  Text name;
  std::int16_t score = 0;
  Text banked_time;
  // The Banked Time the award writes; none when it would overflow, which
  // abandons the close.
  std::optional<Text> awarded_time;
};

struct OtherOwner {
  Text file;
  std::string owner;
};

// What QUIBOL.HIS tells: its closes that can be read, the last of them, and
// the last ones asked for.
struct HistoryRead {
  bool present = false;
  long closes = 0;
  std::optional<ClosedPeriod> last;
  std::vector<ClosedPeriod> shown;  // oldest first
};

struct BoardCheck {
  // The configuration: how many of its six value lines there are, and the
  // values (missing ones empty).
  int config_lines = 0;
  Config config;
  std::string data_host;  // the data directory on the host, from the root
  // A run of QUIBOL holds the lock now: what the check read is the board as
  // it stood while that run went on.
  bool run_under_way = false;
  // The standings asked for, ranked as /R ranks them, and how many were
  // ranked in all.
  std::vector<Standing> standings;
  long ranked = 0;
  std::optional<Winner> winner;
  // The findings named, and how many there are of each kind.
  std::vector<Finding> findings;
  std::map<FindingKind, long> finding_counts;
  long indexed_ids = 0;
  long records_found = 0;
  // The lines of the index /R scores and resets, and those it cannot close
  // (a player it passes over, or scores but cannot reset, and a line that
  // can be no id), as its line of QUIBOL.HIS counts them.
  long scored = 0;
  long passed_over = 0;
  // QUIBOL.BUL: whether it is there, and the date its title line gives.
  bool bulletin_present = false;
  std::optional<Text> bulletin_date;
  bool winner_status_present = false;
  // The bulletin the next close writes, as it writes it, today's date in
  // it; empty where it cannot be made.
  std::string next_bulletin;
  // Files owned by another user than the home's, which its owner can still
  // write: the first findings_named of them, and how many there are.
  std::vector<OtherOwner> other_owners;
  long other_owner_count = 0;
  HistoryRead history;
  // Whether the next /R closes the period these standings are of: a
  // finding may stop it first, or have it finish a close that a stopped
  // run committed instead.
  bool closes_period = true;
  // The one line that says so, and why not.
  std::string verdict;
};

// Exit status of quibol-check: no finding; findings, and the next close
// still goes through; the next close would not close the period, or the
// board cannot be checked at all. A wrong command line is 2.
inline constexpr int status_in_order = 0;
inline constexpr int status_findings = 1;
inline constexpr int status_no_close = 3;
int status_of(const BoardCheck& board);

struct CheckScope {
  // The standings kept: the first `top`, or every one.
  std::size_t top = 10;
  bool all = false;
  // The last closes of QUIBOL.HIS kept.
  std::size_t history = 0;
};

// Checks the board of the Wildcat home that is the current directory.
// Raises, as the operations do, when the board cannot be checked at all:
// no QUIBOL.CFG, or no data directory.
BoardCheck check_board(FileSystem& fs, ProcessEnvironment& processes, Clock& clock,
                       const CheckScope& scope);

}  // namespace quibol
