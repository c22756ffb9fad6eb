#include "check/report_words.h"

#include <algorithm>

#include "base/cp437.h"
#include "run/report.h"

namespace quibol {

std::string shown(const Text& text) {
  return cp437_to_utf8(text);
}

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

std::string subject_text(const Finding& finding) {
  const Subject& subject = finding.subject;
  const std::string index_line = "line " + std::to_string(subject.line) + " of the index";
  if (finding.kind == FindingKind::refused_line)
    return index_line + ", \"" + shown(shown_text(subject.id)) + "\"";
  if (finding.kind == FindingKind::history_line)
    return "line " + std::to_string(subject.line) + " of " + shown(subject.file);
  if (!subject.id.empty())
    return "player " + shown(subject.id) + (subject.line > 0 ? " (" + index_line + ")" : "");
  return shown(subject.file);
}

std::string minutes_in_words(const Text& value) {
  const bool whole = !value.empty() && std::all_of(value.begin(), value.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  if (whole)
    return shown(value) + (value == "1" ? " minute" : " minutes");
  Text number = number_text(number_value(value));
  if (!number.empty() && number.front() == ' ')
    number.erase(0, 1);
  return "\"" + shown(value) + "\", which the runs take for " + shown(number) + " minutes";
}

std::string flag_in_words(const Text& flag) {
  if (flag == "Y")
    return "on";
  return flag == "N" ? "off" : "\"" + shown(flag) + "\", not Y: off";
}

std::string bulk_time_in_words(const Config& config) {
  std::string words = minutes_in_words(config.bulk_time) + " to the winner";
  // The award never looks at line 4: with the bulk time off, line 5 holds 0.
  if (config.bulk_flag != "Y" && number_value(config.bulk_time) != 0) {
    words +=
        " (line 4 says " + shown(config.bulk_flag) + ", but /R awards line 5 whatever line 4 says)";
  }
  return words;
}

std::string period_in_words(const Text& period) {
  if (period == "W")
    return "W, a weekly game";
  if (period == "M")
    return "M, a monthly game";
  return shown(period) + ", no period: the winner bulletin has no title";
}

std::string standings_heading(const BoardCheck& board, const CheckScope& scope) {
  const std::string scores = " the next /R scores";
  if (board.ranked == 0)
    return "no player" + scores;
  if (board.ranked == 1)
    return "the one player" + scores;
  if (scope.all || static_cast<long>(scope.top) >= board.ranked)
    return "all " + std::to_string(board.ranked) + " players" + scores;
  return "the first " + std::to_string(scope.top) + " of " + std::to_string(board.ranked) +
         " players" + scores;
}

long total_findings(const BoardCheck& board) {
  long total = 0;
  for (const auto& [kind, count] : board.finding_counts)
    total += count;
  return total;
}

namespace {

std::string winner_in_words(const ClosedPeriod::Winner& winner) {
  return "player " + shown(winner.id) + ", " + shown(winner.name) + ", with a score of " +
         shown(winner.score);
}

}  // namespace

std::string last_close_in_words(const HistoryRead& history) {
  if (!history.last)
    return history.present ? "none in QUIBOL.HIS" : "none (no QUIBOL.HIS yet)";
  const ClosedPeriod& last = *history.last;
  return history_time_text(last.when) + ", " +
         (last.winner ? winner_in_words(*last.winner) : std::string("no winner"));
}

std::string close_in_words(const ClosedPeriod& closed) {
  std::string words = history_time_text(closed.when) + "  " + shown(closed.period) + "  ";
  if (closed.winner) {
    const ClosedPeriod::Winner& winner = *closed.winner;
    words += winner_in_words(winner) + ", " + minutes_in_words(closed.bulk_minutes) +
             " (Banked Time " + shown(winner.banked_before) + " to " + shown(winner.banked_after) +
             ")";
  } else {
    words += "no winner";
  }
  return words + "; " + std::to_string(closed.scored) + " scored, " +
         std::to_string(closed.passed_over) + " passed over";
}

}  // namespace quibol
