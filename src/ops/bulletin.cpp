#include "ops/bulletin.h"

#include <algorithm>
#include <initializer_list>

namespace quibol {

namespace {

// Every line is a text, and no longer than a text may be.
void put_line(Files& files, int file_number, const Text& text) {
  files.write_text(file_number, checked_text(text));
  files.write_line_end(file_number);
}

// The banner's rows start 16 columns in.
constexpr const char* indent = "                ";

// The banner spells QUIBOL in two bands of block letters, five rows each.
// '#' stands for the upper half block (0xDF): the rows of half blocks give
// the letters their scan-line look. Row 1 of the first band starts three
// cells further left in its line than rows 2 to 5, which are led by three
// blanks there, so its picture carries them itself.
constexpr std::array<const char*, 5> first_band = {
    "       ######      ##      ##  ######", "  ##      ##    ##      ##    ##",
    "  ##      ##    ##      ##    ##",      "  ##  ##  ##    ##      ##    ##",
    "    ######  ##    ######    ######",
};
constexpr std::array<const char*, 5> second_band = {
    "    ########      ######    ##",         "    ##      ##  ##      ##  ##",
    "    ########    ##      ##  ##",         "    ##      ##  ##      ##  ##",
    "    ########      ######    ##########",
};

Text art(const char* picture) {
  Text row(picture);
  std::replace(row.begin(), row.end(), '#', '\xDF');
  return row;
}

// Top to bottom: red, light red, light magenta, light blue, blue.
constexpr std::array<const char*, 5> band_colours = {"@04@", "@0C@", "@0D@", "@09@", "@01@"};

Text matched_line(char count, const Text& value) {
  const Text words =
      count == '1' ? "Number was Matched @08@......." : "Numbers were Matched @08@.....";
  return "@0E@              Times@0F@ " + Text(1, count) + " @0E@" + words + " @0F@" + value;
}

}  // namespace

void write_winner_bulletin(Files& files, int file_number, const WinnerBulletin& bulletin) {
  const PeriodStatistics& statistics = bulletin.statistics;
  const auto put = [&](const Text& text) { put_line(files, file_number, text); };

  if (bulletin.period == "W" || bulletin.period == "M") {
    const Text span = bulletin.period == "W" ? "Week" : "Month";
    put("@CLS@@0C@----==<=== @0D@QUIBOL @0B@Winner Of The " + span + " Ending " + bulletin.date +
        " @0C@===>==---");
  }
  put("");
  put("@0E@                     Time Won @0F@" + bulletin.bulk_time);
  put("");
  put("@0E@              The Winner is @0F@" + bulletin.winner_name + " @0B@with a Score of @0F@" +
      bulletin.score_text);
  put("");
  for (int match = 0; match < 6; ++match) {
    put(matched_line(static_cast<char>('1' + match), statistics[statistic::one_match + match]));
  }
  put("");
  put("@0B@              Times Played @08@..................... @0F@" +
      statistics[statistic::times_played]);
  put("@0B@              Times Lost @08@....................... @0F@" +
      statistics[statistic::times_lost]);
  put("");
  put("@0E@             ^@0B@Dollars Spent @08@.................. @0F@" +
      statistics[statistic::dollars_spent]);
  put("@0E@             ^@0B@Dollars Won @08@.................... @0F@" +
      statistics[statistic::dollars_won]);
  put("");
  put("@0E@             ^ @0A@= Money that might have been Lost or Won.@0B@");
  put("");
  put("@PAUSE@");
}

void write_no_winner_bulletin(Files& files, int file_number, const Text& bulk_time) {
  const auto put = [&](const Text& text) { put_line(files, file_number, text); };

  put(Text("@CLS@@07@@0E@") + indent + band_colours[0] + art(first_band[0]) + "@0E@");
  for (int row = 1; row < 5; ++row) {
    put(Text("@0E@") + indent + band_colours[row - 1] + "   " + band_colours[row] +
        art(first_band[row]) + (row < 4 ? "@0E@" : ""));
  }
  put("");
  for (int row = 0; row < 5; ++row) {
    put(Text(indent) + band_colours[row] + art(second_band[row]) + (row == 4 ? "@07@" : ""));
  }
  put("@07@                            @8E@ @07@   @8E@NO WINNER!@0F@");
  put("");
  put("@0F@@FIRST@@0E@, @SYSOP@ @0B@has set @0D@QUIBOL @0B@to allow you to win @0C@" + bulk_time +
      "@0B@");
  for (const char* line : {
           "@0B@minutes if you win! You don't have to get all 6 digits right to Win!",
           "You must get at least @0C@1 @0E@Matche @0B@in a game to become a contestant.",
           "The Person who gets the most 3 or more digit matches is the Winner!",
           "You have to play to Win so give it a whirl! @0E@Here's how it works:@0E@",
           "@0F@               Now Easier to WIN, 1 Match can do it!",
           "@0E@Matches       [0]   [1]   [2]   [3]   [4]   [5]   [6]",
           "@0E@Minutes@0D@       -1     0    +1    +10   +20   +40   +60",
           "@PAUSE@",
       }) {
    put(line);
  }
}

}  // namespace quibol
