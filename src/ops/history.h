// QUIBOL.HIS, the history of closes: one line for every period close that
// committed, appended inside its transaction, so that a sysop can say who
// won three weeks ago and a schedule can ask whether a close is due. The
// game and the BBS never read it.
//
// It is CSV as a spreadsheet reads it (RFC 4180: a field that holds a comma,
// a quote, a CR or an LF is put in quotes, a quote in it doubled), in code
// page 437 with CR LF line ends as the board's other files, so that a DOS
// tool reads it too. The first line names the fields:
//
//   when,period,winner_id,winner_name,score,bulk_minutes,banked_before,banked_after,scored,passed_over
//   2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,2
//   2027-01-10T00:05:40+01:00,W,,,,0,,,120,0
//
// when          the local date and time of the close, with its offset from UTC
// period        the period letter of QUIBOL.CFG: W, M or N
// winner_id     the winner's id, empty when the period had no winner
// winner_name   his name as his record holds it
// score         his score
// bulk_minutes  the minutes his Banked Time was given; 0 without a winner
// banked_before his Banked Time before the award, and after it
// banked_after
// scored        the players whose records were scored and reset
// passed_over   the lines of the index the close could not close: records
//               it passed over, and ids no record may have
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/civil_date.h"
#include "ops/close_transaction.h"
#include "textio/text.h"

namespace quibol {

struct ClosedPeriod {
  struct Winner {
    Text id;
    Text name;
    Text score;
    Text banked_before;
    Text banked_after;
  };

  LocalTime when{};
  Text period;
  std::optional<Winner> winner;
  Text bulk_minutes = "0";
  std::uint64_t scored = 0;
  std::uint64_t passed_over = 0;
};

// The first line, CR LF included.
Text history_header();

// The close's line, CR LF included.
Text history_line(const ClosedPeriod& closed);

// A line of the file, its CR LF left off; nothing when it is no line of a
// close (the header among them).
std::optional<ClosedPeriod> parse_history_line(std::string_view line);

// The local time as the history writes it: 2027-01-03T00:05:12+01:00.
Text history_time_text(const LocalTime& time);

// Stages QUIBOL.HIS for the close: what it holds now, then the close's line
// (the header first in a new or empty file, and a line end first after a
// last line that has none). It takes its place when the close commits.
void stage_history(CloseTransaction& close, const NamedPath& history, const ClosedPeriod& closed);

}  // namespace quibol
