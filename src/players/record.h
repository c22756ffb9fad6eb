// Player records: <id>.DAT in the data directory, one value per line.
//
//  1 User's Name      6 Dollars Won     11 Four Matches
//  2 User's Alias     7 Times Lost      12 Five Matches
//  3 Banked Time      8 One Match       13 Six Matches
//  4 Times Played     9 Two Matches     14 Bytes Banked
//  5 Dollars Spent   10 Three Matches   15 Reserved for Future Use
//
// Lines 4-13 are the period statistics, 8-13 the match counters. The legacy
// layout of older versions stops after line 13.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "base/error.h"
#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol {

inline constexpr int record_values = 15;
inline constexpr int legacy_record_values = 13;

// Positions in a record's values (0-based), named after the record lines.
namespace field {
inline constexpr int name = 0, alias = 1, banked_time = 2, times_played = 3, dollars_spent = 4,
                     dollars_won = 5, times_lost = 6, one_match = 7, six_matches = 12,
                     bytes_banked = 13, reserved = 14;
}

// Called between value 7 and value 8, where the operations turn their
// progress mark.
using Midway = std::function<void()>;

// Whether a failure over one player's record leaves only that player out:
// the record is missing or no regular file, its content is malformed (too
// few lines, a line longer than a text) or a number overflows, or it is
// refused for its permissions (on Windows also its sharing). Any other
// failure of the system while a record is looked up, read or written (a
// failing disk, a directory that cannot be read, no file handle left) is the
// run's, not the player's: passing the player over would close the period
// on a part of the board.
bool passes_over(const Error& error);

struct RecordRead {
  std::vector<Text> values;
  // More data follows the last value read: a legacy read of a record that
  // already has the current layout.
  bool more_follows = false;
  // The record's owner and permission bits, and what a run that replaces
  // it would meet (TextFiles::write_refusal), for a check of it.
  FileOwner owner;
  std::optional<Error> write_refusal;
};

// Reads the record's 15 (legacy: 13) values. The values are read with the
// field rule; when any of them did not end at the end of its line (a comma
// in a name, text after a closing quote, a quote running over lines), the
// record is read again line by line, each value its whole line without
// leading blanks, so no value takes another's place. A record with fewer
// lines raises input-past-end.
std::vector<Text> read_record(TextFiles& files, const NamedPath& record, const Midway& midway = {});
RecordRead read_legacy_record(TextFiles& files, const NamedPath& record, const Midway& midway = {});

// The same reading for a check that changes nothing: the record's values, up
// to 15, however many it holds, its owner and whether a run could replace
// it, put in `record` (a check of every record of a board reuses its
// memory). Raises as read_record
// does, but for a record of fewer values, which it counts instead.
void look_at_record(TextFiles& files, NamedPath path, RecordRead& record);

// Writes the 15 values, one per line, to the record's new content.
void write_record(TextWriter& record, const std::vector<Text>& values, const Midway& midway = {});

}  // namespace quibol
