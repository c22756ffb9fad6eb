#include "check/check_report.h"

#include <string_view>

#include "base/cp437.h"
#include "check/report_words.h"
#include "host/file_system.h"
#include "run/report.h"
#include "textio/text.h"

namespace quibol {

namespace {

std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Padded or cut to `width` glyphs, then shown.
std::string column(const Text& text, std::size_t width) {
  Text cell = text.size() > width ? text.substr(0, width) : text;
  cell.resize(width, ' ');
  return shown(cell);
}

void configuration_text(const BoardCheck& board, std::string& out) {
  const Config& config = board.config;
  out += "Configuration (QUIBOL.CFG, " + plural(board.config_lines, "value line", "value lines") +
         ")\n";
  out += "  data directory  " + shown(config.data_directory) + " (" +
         host_text_in_utf8(board.data_host) + ")\n";
  if (board.config_lines >= 3) {
    out += "  time bank       " + minutes_in_words(config.bank_limit) + ", " +
           flag_in_words(config.bank_flag) + "\n";
  }
  if (board.config_lines >= 5)
    out += "  bulk time       " + bulk_time_in_words(config) + "\n";
  if (board.config_lines >= 6)
    out += "  period          " + period_in_words(config.period) + "\n";
}

void standing_rows(const BoardCheck& board, std::string& out) {
  if (board.standings.empty())
    return;
  out +=
      "  rank  id        name                  alias         score     1    2    3    4 "
      "   5    6  banked\n";
  for (const Standing& standing : board.standings) {
    std::string row = "  " + right(std::to_string(standing.rank), 4) + "  " +
                      column(standing.id, 8) + "  " + column(standing.name, 20) + "  " +
                      column(standing.alias, 12) + "  " + right(std::to_string(standing.score), 5);
    for (const Text& matches : standing.matches) {
      row += ' ';
      row += right(shown(matches), 4);
    }
    out += row + "  " + right(shown(standing.banked_time), 6) + "\n";
  }
}

void standings_text(const BoardCheck& board, const CheckScope& scope, std::string& out) {
  out += "\nStandings" + std::string(board.run_under_way ? " before the running close" : "") +
         " (" + standings_heading(board, scope) + ")\n";
  standing_rows(board, out);
  // What the next /R makes of these standings, unless a finding stops it.
  const std::string no_close =
      ", but the next /R does not close the period on these standings: see the findings.\n";
  if (!board.winner) {
    out +=
        "  No winner: nobody scores above 0" +
        (board.closes_period ? std::string(", and /R writes the no-winner bulletin.\n") : no_close);
    return;
  }
  const Winner& winner = *board.winner;
  out += "  Winner: player " + shown(winner.id) + ", " + shown(winner.name) + ", with a score of " +
         std::to_string(winner.score) + "; ";
  if (!winner.awarded_time) {
    out += "the award would overflow";
  } else {
    out += std::string(board.closes_period ? "the award takes" : "the award would take") +
           " the Banked Time from " + shown(winner.banked_time) + " to " +
           shown(*winner.awarded_time);
  }
  out += board.closes_period ? ".\n" : no_close;
}

void findings_text(const BoardCheck& board, std::string& out) {
  out += "\nFindings (" + std::to_string(total_findings(board)) + ")\n";
  if (board.findings.empty())
    out += "  None: the board is in good order.\n";
  for (const Finding& finding : board.findings) {
    out += "  " + subject_text(finding) + ": " + finding.reason + ". " + sentence(finding.advice) +
           " [" + finding_kind_name(finding.kind) + "]\n";
  }
  for (const auto& [kind, count] : board.finding_counts) {
    if (count > findings_named) {
      out += "  And " + std::to_string(count - findings_named) + " more of kind " +
             finding_kind_name(kind) + ", counted but not named.\n";
    }
  }
}

void information_text(const BoardCheck& board, std::string& out) {
  out += "\nInformation\n";
  if (board.run_under_way)
    out += "  " + std::string(run_under_way_words) + "\n";
  out += "  " + plural(board.indexed_ids, "id", "ids") + " in the index, " +
         plural(board.records_found, "player record", "player records") +
         " in the data directory; " + std::to_string(board.scored) + " scored, " +
         std::to_string(board.passed_over) + " passed over\n";
  out += "  last close: " + last_close_in_words(board.history) + "\n";
  out += "  QUIBOL.BUL: ";
  if (!board.bulletin_present)
    out += "none\n";
  else if (board.bulletin_date)
    out += "the bulletin of the period ending " + shown(*board.bulletin_date) + "\n";
  else
    out += "a bulletin without a date in its title\n";
  out += std::string("  WINNER.DAT: ") + (board.winner_status_present ? "there" : "none") + "\n";
  for (const OtherOwner& other : board.other_owners) {
    out += "  " + shown(other.file) + ": owned by " + host_text_in_utf8(other.owner) +
           ", which the home's owner can still write\n";
  }
  if (board.other_owner_count > findings_named) {
    out += "  And " + std::to_string(board.other_owner_count - findings_named) +
           " more files of other owners.\n";
  }
}

void history_text(const BoardCheck& board, const CheckScope& scope, std::string& out) {
  if (scope.history == 0)
    return;
  const HistoryRead& history = board.history;
  out += "\nHistory (";
  if (history.closes == 0)
    out += std::string(history.present ? "QUIBOL.HIS holds no close yet" : "no QUIBOL.HIS yet") +
           ")\n";
  else if (static_cast<long>(history.shown.size()) == history.closes)
    out += (history.closes == 1 ? std::string("the one close")
                                : "all " + std::to_string(history.closes) + " closes") +
           " in QUIBOL.HIS)\n";
  else
    out += "the last " + std::to_string(history.shown.size()) + " of " +
           std::to_string(history.closes) + " closes in QUIBOL.HIS)\n";
  for (const ClosedPeriod& closed : history.shown)
    out += "  " + close_in_words(closed) + "\n";
}

}  // namespace

std::string verdict_line(const BoardCheck& board) {
  std::string line;
  if (!board.closes_period) {
    line = "The next /R would not close the period: ";
    const Finding* first = nullptr;
    for (const Finding& finding : board.findings) {
      if (finding.stops_close && !first)
        first = &finding;
    }
    line += first ? subject_text(*first) + ": " + first->reason + "." : "see the findings.";
  } else if (board.winner) {
    const Winner& winner = *board.winner;
    line =
        "The next /R closes the period: player " + shown(winner.id) + ", " + shown(winner.name) +
        ", wins with a score of " + std::to_string(winner.score) +
        (winner.awarded_time ? ", and the award takes his Banked Time from " +
                                   shown(winner.banked_time) + " to " + shown(*winner.awarded_time)
                             : std::string()) +
        ".";
  } else {
    line = "The next /R closes the period with no winner: nobody scores above 0.";
  }
  if (board.run_under_way)
    line += " " + std::string(run_under_way_words) + ".";
  return line;
}

std::string text_report(const BoardCheck& board, const CheckScope& scope) {
  std::string out = verdict_line(board) + "\n\n";
  configuration_text(board, out);
  standings_text(board, scope, out);
  findings_text(board, out);
  information_text(board, out);
  history_text(board, scope, out);
  return out;
}

}  // namespace quibol
