// The bulletins the period close writes, as the tests expect them.
#pragma once

#include <string>
#include <vector>

#include "support/player_installation.h"

namespace quibol {

// Today's date on the local calendar, MM-DD-YYYY.
std::string today_text();

// The winner bulletin for these values, line by line as the BBS shows it.
std::string expected_winner_bulletin(const std::string& period, const std::string& date,
                                     const std::string& bulk_time, const std::string& name,
                                     const std::string& score, const Statistics& statistics);

// The no-winner bulletin's lines after its banner: the NO WINNER! line and
// the rules.
std::vector<std::string> no_winner_rules_lines(const std::string& bulk_time);

// Checks a no-winner bulletin: its fixed lines byte for byte, the banner's
// colour codes and indent, and that the art of each banner row is blanks and
// 0xDF only, at most 47 characters, with no band row left empty.
void expect_no_winner_bulletin(const std::string& bytes, const std::string& bulk_time);

}  // namespace quibol
