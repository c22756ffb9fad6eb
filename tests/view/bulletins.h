// Bulletins as the period close writes them, for showing with quibol-view:
// the winner bulletin of a week and the no-winner bulletin with its banner.
#pragma once

#include <string>
#include <vector>

#include "support/bulletin_expect.h"

namespace quibol {

// Ray Castellano wins the week ending 12-22-2026 with a score of 18 and
// 30 minutes of bulk time.
inline std::string winner_bulletin() {
  return expected_winner_bulletin("W", "12-22-2026", "30", "Ray Castellano", "18",
                                  {"31", "31", "141", "13", "9", "6", "2", "1", "0", "0"});
}

// The no-winner bulletin with 30 minutes of bulk time; the banner's art is
// a plain run of upper-half blocks.
inline std::string no_winner_bulletin() {
  const std::string b16(16, ' ');
  const std::string art = "\xDF\xDF\xDF\xDF \xDF\xDF\xDF\xDF";
  std::vector<std::string> lines = {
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
  };
  const std::vector<std::string> rules = no_winner_rules_lines("30");
  lines.insert(lines.end(), rules.begin(), rules.end());
  return crlf_lines(lines);
}

}  // namespace quibol
