// QUIBOL.BUL: the Wildcat @-code display file that announces the end of a
// period to the callers, either naming the winner with the winner's
// statistics or, when nobody scored, explaining how to win.
#pragma once

#include <array>

#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol {

// The ten period statistics in record order: Times Played, Dollars Spent,
// Dollars Won, Times Lost, One Match to Six Matches.
inline constexpr int period_statistics_count = 10;
using PeriodStatistics = std::array<Text, period_statistics_count>;
namespace statistic {
inline constexpr int times_played = 0, dollars_spent = 1, dollars_won = 2, times_lost = 3,
                     one_match = 4;
}

struct WinnerBulletin {
  Text period;                  // "W" or "M" choose the heading; anything else writes none
  Text date;                    // MM-DD-YYYY, the day the bulletin is written
  Text bulk_time;               // the minutes won, as the configuration holds them
  Text winner_name;             // User's Name
  Text score_text;              // the score's digits
  PeriodStatistics statistics;  // as they were before the period was reset
};

// Write the bulletin's lines to the file. A line longer than a text may be
// raises text-too-long.
void write_winner_bulletin(TextWriter& file, const WinnerBulletin& bulletin);
void write_no_winner_bulletin(TextWriter& file, const Text& bulk_time);

}  // namespace quibol
