// The words the report and the JSON document share: the board's text by
// its glyphs, the subject of a finding, the values of QUIBOL.CFG in words,
// and a close of QUIBOL.HIS.
#pragma once

#include <string>

#include "check/board_check.h"
#include "textio/text.h"

namespace quibol {

// What the report and the verdict say of a run that holds the lock now.
inline constexpr const char* run_under_way_words =
    "A run of QUIBOL holds the lock now (a close, or /B or /U): this is the board as it stood "
    "while that run went on";

// A text of the board's files as its glyphs.
std::string shown(const Text& text);
// "1 id", "2 ids".
std::string plural(long count, const char* one, const char* many);
// A sentence for the sysop: its first letter a capital, a full stop after it.
std::string sentence(std::string text);

// "player 17 (line 9 of the index)", "line 3 of the index, \"...\"", "line
// 4 of C:\...\QUIBOL.HIS", or the file.
std::string subject_text(const Finding& finding);

// Line 2 (or 5) of QUIBOL.CFG: "30 minutes"; a value that is no whole
// number is shown as it stands and as the runs take it.
std::string minutes_in_words(const Text& value);
// Line 3: "on" for Y, "off" otherwise.
std::string flag_in_words(const Text& flag);
// Lines 4 and 5, as the award takes them: line 5 whatever line 4 says.
std::string bulk_time_in_words(const Config& config);
std::string period_in_words(const Text& period);

// "the first 10 of 14 players the next /R scores", "all 3 players ...",
// "the one player ...", "no player the next /R scores".
std::string standings_heading(const BoardCheck& board, const CheckScope& scope);

// Every finding, named or only counted.
long total_findings(const BoardCheck& board);

// "2027-01-03T00:05:12+01:00, player 17, Cy Dee, with a score of 42", or
// what QUIBOL.HIS holds instead.
std::string last_close_in_words(const HistoryRead& history);
// One close of QUIBOL.HIS on a line of its own.
std::string close_in_words(const ClosedPeriod& closed);

}  // namespace quibol
