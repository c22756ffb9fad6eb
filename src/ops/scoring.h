// How a period is scored and won: the score of a record, the race for the
// lead, and the award. The period close and quibol-check both go by these
// rules, so what the check foresees is what the close does.
#pragma once

#include <cstdint>
#include <vector>

#include "ops/bulletin.h"
#include "textio/text.h"

namespace quibol {

// The six match counters summed as real numbers, Two Matches plus One Match
// and then Three to Six Matches, and rounded once. Raises overflow, with the
// reason, when the total leaves the 16-bit range.
std::int16_t score_of(const std::vector<Text>& values);

// A number's text without the sign position for positive numbers: "150",
// "1234"; a negative number keeps its minus.
Text whole_number_text(int number);

// Banked Time plus the bulk time, each rounded to a 16-bit integer and
// added as such. Raises overflow, with the reason, outside that range.
Text new_banked_time(const Text& banked_time, const Text& bulk_time);

struct Leader {
  Text id;
  Text score_text;  // empty while nobody has scored above 0
  PeriodStatistics statistics;
};

// The first player with the highest score above 0 leads: a later one with
// the same score does not take the lead.
class LeaderRace {
 public:
  // True when the player takes the lead.
  bool enter(const Text& id, std::int16_t score, const std::vector<Text>& values);
  const Leader& leader() const { return leader_; }
  bool has_winner() const { return !leader_.score_text.empty(); }

 private:
  std::int16_t best_score_ = 0;
  Leader leader_;
};

}  // namespace quibol
