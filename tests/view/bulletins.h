// Bulletins as the period close writes them, for showing with quibol-view:
// the winner bulletin of a week and the no-winner bulletin with its banner.
#pragma once

#include <string>
#include <vector>

namespace quibol {

inline std::string crlf_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// Ray Castellano wins the week ending 12-22-2026 with a score of 18 and
// 30 minutes of bulk time.
inline std::string winner_bulletin() {
  const std::string b14(14, ' ');
  const std::string b13(13, ' ');
  return crlf_text({
      "@CLS@@0C@----==<=== @0D@QUIBOL @0B@Winner Of The Week Ending 12-22-2026 @0C@===>==---",
      "",
      "@0E@" + std::string(21, ' ') + "Time Won @0F@30",
      "",
      "@0E@" + b14 + "The Winner is @0F@Ray Castellano @0B@with a Score of @0F@18",
      "",
      "@0E@" + b14 + "Times@0F@ 1 @0E@Number was Matched @08@....... @0F@9",
      "@0E@" + b14 + "Times@0F@ 2 @0E@Numbers were Matched @08@..... @0F@6",
      "@0E@" + b14 + "Times@0F@ 3 @0E@Numbers were Matched @08@..... @0F@2",
      "@0E@" + b14 + "Times@0F@ 4 @0E@Numbers were Matched @08@..... @0F@1",
      "@0E@" + b14 + "Times@0F@ 5 @0E@Numbers were Matched @08@..... @0F@0",
      "@0E@" + b14 + "Times@0F@ 6 @0E@Numbers were Matched @08@..... @0F@0",
      "",
      "@0B@" + b14 + "Times Played @08@" + std::string(21, '.') + " @0F@31",
      "@0B@" + b14 + "Times Lost @08@" + std::string(23, '.') + " @0F@13",
      "",
      "@0E@" + b13 + "^@0B@Dollars Spent @08@" + std::string(18, '.') + " @0F@31",
      "@0E@" + b13 + "^@0B@Dollars Won @08@" + std::string(20, '.') + " @0F@141",
      "",
      "@0E@" + b13 + "^ @0A@= Money that might have been Lost or Won.@0B@",
      "",
      "@PAUSE@",
  });
}

// The no-winner bulletin with 30 minutes of bulk time; the banner's art is
// a plain run of upper-half blocks.
inline std::string no_winner_bulletin() {
  const std::string b16(16, ' ');
  const std::string art = "\xDF\xDF\xDF\xDF \xDF\xDF\xDF\xDF";
  return crlf_text({
      "@CLS@@07@@0E@" + b16 + "@04@" + art + "@0E@",
      "@0E@" + b16 + "@04@   @0C@" + art + "@0E@",
      "@0E@" + b16 + "@0C@   @0D@" + art + "@0E@",
      "@0E@" + b16 + "@0D@   @09@" + art + "@0E@",
      "@0E@" + b16 + "@09@   @01@" + art,
      "",
      b16 + "@04@" + art,
      b16 + "@0C@" + art,
      b16 + "@0D@" + art,
      b16 + "@09@" + art,
      b16 + "@01@" + art + "@07@",
      "@07@" + std::string(28, ' ') + "@8E@ @07@   @8E@NO WINNER!@0F@",
      "",
      "@0F@@FIRST@@0E@, @SYSOP@ @0B@has set @0D@QUIBOL @0B@to allow you to win @0C@30@0B@",
      "@0B@minutes if you win! You don't have to get all 6 digits right to Win!",
      "You must get at least @0C@1 @0E@Matche @0B@in a game to become a contestant.",
      "The Person who gets the most 3 or more digit matches is the Winner!",
      "You have to play to Win so give it a whirl! @0E@Here's how it works:@0E@",
      "@0F@" + std::string(15, ' ') + "Now Easier to WIN, 1 Match can do it!",
      "@0E@Matches       [0]   [1]   [2]   [3]   [4]   [5]   [6]",
      "@0E@Minutes@0D@       -1     0    +1    +10   +20   +40   +60",
      "@PAUSE@",
  });
}

}  // namespace quibol
