#include "ops/scoring.h"

#include <algorithm>

#include "base/error.h"
#include "players/record.h"

namespace quibol {

std::int16_t score_of(const std::vector<Text>& values) {
  double total =
      number_value(values[field::one_match + 1]) + number_value(values[field::one_match]);
  for (int n = field::one_match + 2; n <= field::six_matches; ++n) {
    total += number_value(values[n]);
  }
  try {
    return to_int16(total);
  } catch (Error& error) {
    error.because("its match counters add up beyond the 16-bit range");
    throw;
  }
}

Text whole_number_text(int number) {
  Text text = number_text(number);
  if (!text.empty() && text.front() == ' ') {
    text.erase(0, 1);
  }
  return text;
}

Text new_banked_time(const Text& banked_time, const Text& bulk_time) {
  const char* beyond = "the banked time and the bulk time go beyond the 16-bit range";
  int sum = 0;
  try {
    sum = to_int16(number_value(banked_time)) + to_int16(number_value(bulk_time));
  } catch (Error& error) {
    error.because(beyond);
    throw;
  }
  if (sum < INT16_MIN || sum > INT16_MAX)
    raise(Error(ErrorKind::overflow, "banked time").because(beyond));
  return whole_number_text(sum);
}

bool LeaderRace::enter(const Text& id, std::int16_t score, const std::vector<Text>& values) {
  if (score <= best_score_)
    return false;
  best_score_ = score;
  leader_.id = id;
  leader_.score_text = whole_number_text(score);
  std::copy(values.begin() + field::times_played, values.begin() + field::six_matches + 1,
            leader_.statistics.begin());
  return true;
}

}  // namespace quibol
