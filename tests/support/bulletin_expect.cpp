/*
 * Builds the bulletin text the tests expect and checks no-winner bulletins against it. A winner
 * bulletin is built whole, as bytes, for the caller to compare. A no-winner bulletin is split into
 * lines instead: its banner rows are checked for their colour codes and permitted characters,
 * while the lines after the banner must match no_winner_rules_lines exactly. The drawn letters
 * themselves are not compared with a fixed picture.
 */
#include "support/bulletin_expect.h"

#include <cstdio>
#include <ctime>

#include <gtest/gtest.h>

namespace quibol {

std::string today_text() {
  const std::time_t now = std::time(nullptr);
  // The result is copied because localtime returns a pointer to storage that a later call may
  // overwrite.
  const std::tm local = *std::localtime(&now);
  char text[40];
  // tm_mon counts from 0 and tm_year from 1900, so 11, 22 and 126 give "12-22-2026".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

std::string expected_winner_bulletin(const std::string& period, const std::string& date,
                                     const std::string& bulk_time, const std::string& name,
                                     const std::string& score, const Statistics& s) {
  const std::string b14(14, ' ');
  const std::string b13(13, ' ');
  std::vector<std::string> lines;
  // Any period other than W or M gets no heading, and the bulletin then starts with the empty
  // line.
  if (period == "W" || period == "M") {
    lines.push_back("@CLS@@0C@----==<=== @0D@QUIBOL @0B@Winner Of The " +
                    std::string(period == "W" ? "Week" : "Month") + " Ending " + date +
                    " @0C@===>==---");
  }
  lines.push_back("");
  lines.push_back("@0E@" + std::string(21, ' ') + "Time Won @0F@" + bulk_time);
  lines.push_back("");
  lines.push_back("@0E@" + b14 + "The Winner is @0F@" + name + " @0B@with a Score of @0F@" + score);
  lines.push_back("");
  // The singular wording is two characters shorter than the plural below, so it takes seven dots
  // instead of five: 18 + 7 and 20 + 5 both make 25, which keeps the values in one column.
  lines.push_back("@0E@" + b14 + "Times@0F@ 1 @0E@Number was Matched @08@" + std::string(7, '.') +
                  " @0F@" + s[4]);
  // The count for n matches is at s[3 + n], from s[5] for 2 up to s[9] for 6, so the statistics
  // need at least ten entries.
  for (int n = 2; n <= 6; ++n) {
    lines.push_back("@0E@" + b14 + "Times@0F@ " + std::to_string(n) +
                    " @0E@Numbers were Matched @08@" + std::string(5, '.') + " @0F@" + s[3 + n]);
  }
  lines.push_back("");
  // The totals are not printed in index order: s[0] and s[3] come first, then s[1] and s[2].
  lines.push_back("@0B@" + b14 + "Times Played @08@" + std::string(21, '.') + " @0F@" + s[0]);
  lines.push_back("@0B@" + b14 + "Times Lost @08@" + std::string(23, '.') + " @0F@" + s[3]);
  lines.push_back("");
  lines.push_back("@0E@" + b13 + "^@0B@Dollars Spent @08@" + std::string(18, '.') + " @0F@" + s[1]);
  lines.push_back("@0E@" + b13 + "^@0B@Dollars Won @08@" + std::string(20, '.') + " @0F@" + s[2]);
  lines.push_back("");
  lines.push_back("@0E@" + b13 + "^ @0A@= Money that might have been Lost or Won.@0B@");
  lines.push_back("");
  lines.push_back("@PAUSE@");
  return crlf_lines(lines);
}

// These eleven lines are compared byte for byte, colour codes and spelling included; only
// bulk_time varies.
std::vector<std::string> no_winner_rules_lines(const std::string& bulk_time) {
  return {
      "@07@" + std::string(28, ' ') + "@8E@ @07@   @8E@NO WINNER!@0F@",
      "",
      "@0F@@FIRST@@0E@, @SYSOP@ @0B@has set @0D@QUIBOL @0B@to allow you to win @0C@" + bulk_time +
          "@0B@",
      "@0B@minutes if you win! You don't have to get all 6 digits right to Win!",
      "You must get at least @0C@1 @0E@Matche @0B@in a game to become a contestant.",
      "The Person who gets the most 3 or more digit matches is the Winner!",
      "You have to play to Win so give it a whirl! @0E@Here's how it works:@0E@",
      "@0F@" + std::string(15, ' ') + "Now Easier to WIN, 1 Match can do it!",
      "@0E@Matches       [0]   [1]   [2]   [3]   [4]   [5]   [6]",
      "@0E@Minutes@0D@       -1     0    +1    +10   +20   +40   +60",
      "@PAUSE@",
  };
}

namespace {

// The art of one banner row: what stands between `prefix` and `suffix`.
std::string art_between(const std::string& line, const std::string& prefix,
                        const std::string& suffix) {
  // The length is tested first, so that the prefix and suffix cannot overlap and the subtraction
  // in the last comparison cannot wrap below zero.
  const bool framed = line.size() >= prefix.size() + suffix.size() &&
                      line.compare(0, prefix.size(), prefix) == 0 &&
                      line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
  EXPECT_TRUE(framed) << "banner line " << line << " is not " << prefix << "..." << suffix;
  // EXPECT_TRUE records the failure but goes on, so this return keeps substr away from a line that
  // is too short.
  if (!framed)
    return {};
  const std::string art = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  EXPECT_LE(art.size(), 47u) << line;
  EXPECT_EQ(art.find_first_not_of(" \xDF"), std::string::npos) << line;
  EXPECT_NE(art.find('\xDF'), std::string::npos) << "an empty banner row: " << line;
  return art;
}

}  // namespace

void expect_no_winner_bulletin(const std::string& bytes, const std::string& bulk_time) {
  const std::vector<std::string> lines = split_crlf(bytes);
  // The count is five banner rows, an empty line, five more rows and the eleven rules lines.
  // ASSERT leaves the function on a mismatch, which keeps the indexing below within bounds.
  ASSERT_EQ(lines.size(), 22u) << bytes;
  const std::string indent(16, ' ');
  const char* colours[] = {"@04@", "@0C@", "@0D@", "@09@", "@01@"};

  std::vector<std::string> first_band;
  first_band.push_back(art_between(lines[0], "@CLS@@07@@0E@" + indent + "@04@", "@0E@"));
  for (int row = 1; row < 5; ++row) {
    // Each of these rows opens with the colour of the row above, three blanks and then its own
    // colour: row 1 has "@04@   @0C@" after the indent. The last row has no closing code.
    first_band.push_back(art_between(lines[row],
                                     "@0E@" + indent + colours[row - 1] + "   " + colours[row],
                                     row < 4 ? "@0E@" : ""));
  }
  EXPECT_EQ(lines[5], "");
  std::vector<std::string> second_band;
  for (int row = 0; row < 5; ++row) {
    second_band.push_back(
        art_between(lines[6 + row], indent + colours[row], row == 4 ? "@07@" : ""));
  }
  // The two bands draw different words, so equal art would mean that one was drawn twice.
  EXPECT_NE(first_band, second_band) << "both bands draw the same letters";

  EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.end()),
            no_winner_rules_lines(bulk_time));
}

}  // namespace quibol
