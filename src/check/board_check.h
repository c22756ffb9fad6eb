// quibol-check's look at a board: what the next /R would do, and what needs
// the sysop's hand first. The board is read with the operations' own
// readers and judged by their own rules, and nothing of it is written,
// created, renamed or removed; the lock of a running close is never taken
// or tried, only seen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "config/config.h"
#include "host/file_system.h"
#include "host/process.h"
#include "textio/dos_path.h"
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
  duplicate_id,        // an id listed more than once
  unindexed_record,    // a record the index does not name: never closed
  passed_over,         // a record /R would pass over
  needs_upgrade,       // a 13-line record: /R passes it over until /U converts it
  not_reset,           // /R scores the record but may not reset it
  close_abandoned,     // something that makes /R abandon the whole close
  owner_cannot_write,  // a file the home's owner, and so the game, cannot write
  interrupted_close,   // the journal of a committed close: the next run finishes it
  staged_leftovers,    // staged files of a close that never committed
  lock_present,        // the lock file: a run is under way, or one was stopped
  leftover,            // a temporary file a stopped run left behind
  winner_status_missing,
};

// The stable name of a kind, as --json gives it: "no_record".
const char* finding_kind_name(FindingKind kind);

// What a finding is about: a player, a line of the index, or a file, in
// code page 437 as the board has them.
struct Subject {
  Text id;        // a player's id, or the text of an index line
  long line = 0;  // a line of the index, from 1; 0 for none
  Text file;      // a DOS name
};

struct Finding {
  FindingKind kind;
  Subject subject;
  std::string reason;
  std::string advice;  // what to do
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

struct BoardCheck {
  // The configuration: how many of its six value lines there are, and the
  // values (missing ones empty).
  int config_lines = 0;
  Config config;
  std::string data_host;  // the data directory on the host
  // The standings asked for, ranked as /R ranks them, and how many were
  // ranked in all.
  std::vector<Standing> standings;
  long ranked = 0;
  std::optional<Winner> winner;
  std::vector<Finding> findings;
  long indexed_ids = 0;
  long records_found = 0;
  long scored = 0;
  long passed_over = 0;
  // QUIBOL.BUL: whether it is there, and the date its title line gives.
  bool bulletin_present = false;
  std::optional<Text> bulletin_date;
  bool winner_status_present = false;
  // Whether the next /R closes the period these standings are of: a finding
  // may stop it first, or have it finish a close that a stopped run
  // committed instead.
  bool closes_period = true;
  // Files owned by another user than the home's, which its owner can still
  // write.
  std::vector<OtherOwner> other_owners;
};

struct CheckScope {
  // The standings kept: the first `top`, or every one.
  std::size_t top = 10;
  bool all = false;
};

// Looks at the board of the Wildcat home that is the current directory.
// Raises, as the operations do, when the board cannot be looked at at all:
// no QUIBOL.CFG, or no data directory.
BoardCheck check_board(FileSystem& fs, ProcessEnvironment& processes, const CheckScope& scope);

}  // namespace quibol
