#include "check/check_report.h"

#include <cstdio>
#include <string_view>

#include "base/cp437.h"
#include "host/file_system.h"
#include "run/report.h"

namespace quibol {

namespace {

// A text of the board's files as its glyphs.
std::string shown(const Text& text) {
  return cp437_to_utf8(text);
}

// Padded or cut to `width` glyphs, then shown.
std::string column(const Text& text, std::size_t width) {
  Text cell = text.size() > width ? text.substr(0, width) : text;
  cell.resize(width, ' ');
  return shown(cell);
}

std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string period_in_words(const Text& period) {
  if (period == "W")
    return "W, a weekly game";
  if (period == "M")
    return "M, a monthly game";
  return shown(period) + ", no period: the winner bulletin has no title";
}

void configuration_text(const BoardCheck& board, std::string& out) {
  const Config& config = board.config;
  out += "Configuration (QUIBOL.CFG, " + plural(board.config_lines, "value line", "value lines") +
         ")\n";
  out += "  data directory  " + shown(config.data_directory) + " (" +
         host_text_in_utf8(board.data_host) + ")\n";
  if (board.config_lines >= 3) {
    out += "  time bank       " + shown(config.bank_limit) + " minutes, " +
           (config.bank_flag == "Y" ? "on" : "off") + "\n";
  }
  if (board.config_lines >= 5) {
    out += "  bulk time       " + shown(config.bulk_time) + " minutes to the winner" +
           (config.bulk_flag == "Y" ? "" : " (not used)") + "\n";
  }
  if (board.config_lines >= 6)
    out += "  period          " + period_in_words(config.period) + "\n";
}

void standings_text(const BoardCheck& board, const CheckScope& scope, std::string& out) {
  out += "\nStandings (" +
         (scope.all ? std::string("every one") : "the first " + std::to_string(scope.top)) +
         " of " + plural(board.ranked, "player", "players") + " the next /R scores)\n";
  if (!board.standings.empty()) {
    out +=
        "  rank  id        name                  alias         score     1    2    3    4 "
        "   5    6  banked\n";
  }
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

// "player 17 (line 9 of the index)", "line 3 of the index, \"...\"", or
// the file.
std::string subject_text(const Finding& finding) {
  const Subject& subject = finding.subject;
  const std::string line = "line " + std::to_string(subject.line) + " of the index";
  if (finding.kind == FindingKind::refused_line)
    return line + ", \"" + shown(shown_text(subject.id)) + "\"";
  if (!subject.id.empty())
    return "player " + shown(subject.id) + (subject.line > 0 ? " (" + line + ")" : "");
  return shown(subject.file);
}

// A sentence for the sysop: its first letter a capital.
std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

void findings_text(const BoardCheck& board, std::string& out) {
  out += "\nFindings (" + std::to_string(board.findings.size()) + ")\n";
  if (board.findings.empty())
    out += "  None: the board is in good order.\n";
  for (const Finding& finding : board.findings) {
    out += "  " + subject_text(finding) + ": " + finding.reason + ". " + sentence(finding.advice) +
           " [" + finding_kind_name(finding.kind) + "]\n";
  }
}

void information_text(const BoardCheck& board, std::string& out) {
  out += "\nInformation\n";
  out += "  " + plural(board.indexed_ids, "id", "ids") + " in the index, " +
         plural(board.records_found, "player record", "player records") +
         " in the data directory; " + std::to_string(board.scored) + " scored, " +
         std::to_string(board.passed_over) + " passed over\n";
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
}

// --- JSON ---------------------------------------------------------------

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_text(const Text& text) {
  return json_string(shown(text));
}

std::string json_bool(bool value) {
  return value ? "true" : "false";
}

std::string configuration_json(const BoardCheck& board) {
  const Config& config = board.config;
  return "{\"lines\": " + std::to_string(board.config_lines) +
         ", \"data_directory\": {\"dos\": " + json_text(config.data_directory) +
         ", \"host\": " + json_string(host_text_in_utf8(board.data_host)) +
         "}, \"time_bank\": " + json_text(config.bank_limit) +
         ", \"time_bank_used\": " + json_text(config.bank_flag) +
         ", \"bulk_time_used\": " + json_text(config.bulk_flag) +
         ", \"bulk_time\": " + json_text(config.bulk_time) +
         ", \"period\": " + json_text(config.period) + "}";
}

std::string standing_json(const Standing& standing) {
  std::string matches;
  for (const Text& count : standing.matches)
    matches += (matches.empty() ? "" : ", ") + json_text(count);
  return "{\"rank\": " + std::to_string(standing.rank) + ", \"id\": " + json_text(standing.id) +
         ", \"name\": " + json_text(standing.name) + ", \"alias\": " + json_text(standing.alias) +
         ", \"score\": " + std::to_string(standing.score) + ", \"matches\": [" + matches +
         "], \"banked_time\": " + json_text(standing.banked_time) + "}";
}

std::string winner_json(const BoardCheck& board) {
  if (!board.winner)
    return "null";
  const Winner& winner = *board.winner;
  return "{\"id\": " + json_text(winner.id) + ", \"name\": " + json_text(winner.name) +
         ", \"score\": " + std::to_string(winner.score) +
         ", \"banked_time\": " + json_text(winner.banked_time) + ", \"awarded_time\": " +
         (winner.awarded_time ? json_text(*winner.awarded_time) : std::string("null")) + "}";
}

std::string json_or_null(const Text& text) {
  return text.empty() ? std::string("null") : json_text(text);
}

std::string finding_json(const Finding& finding) {
  const Subject& subject = finding.subject;
  return std::string("{\"kind\": ") + json_string(finding_kind_name(finding.kind)) +
         ", \"id\": " + json_or_null(subject.id) +
         ", \"line\": " + (subject.line > 0 ? std::to_string(subject.line) : std::string("null")) +
         ", \"file\": " + json_or_null(subject.file) +
         ", \"reason\": " + json_string(finding.reason) +
         ", \"advice\": " + json_string(finding.advice) + "}";
}

template <typename Item, typename Show>
std::string json_list(const std::vector<Item>& items, Show show, const std::string& indent) {
  if (items.empty())
    return "[]";
  std::string out = "[\n";
  for (std::size_t n = 0; n < items.size(); ++n)
    out += indent + "  " + show(items[n]) + (n + 1 < items.size() ? ",\n" : "\n");
  return out + indent + "]";
}

}  // namespace

std::string text_report(const BoardCheck& board, const CheckScope& scope) {
  std::string out;
  configuration_text(board, out);
  standings_text(board, scope, out);
  findings_text(board, out);
  information_text(board, out);
  return out;
}

std::string json_report(const BoardCheck& board) {
  std::string out = "{\n";
  out += "  \"configuration\": " + configuration_json(board) + ",\n";
  out += "  \"standings\": {\"ranked\": " + std::to_string(board.ranked) +
         ", \"closes_period\": " + json_bool(board.closes_period) +
         ", \"shown\": " + json_list(board.standings, standing_json, "  ") +
         ",\n    \"winner\": " + winner_json(board) + "},\n";
  out += "  \"findings\": " + json_list(board.findings, finding_json, "  ") + ",\n";
  out += "  \"counts\": {\"indexed_ids\": " + std::to_string(board.indexed_ids) +
         ", \"records_found\": " + std::to_string(board.records_found) +
         ", \"scored\": " + std::to_string(board.scored) +
         ", \"passed_over\": " + std::to_string(board.passed_over) + "},\n";
  std::string others;
  for (const OtherOwner& other : board.other_owners) {
    others += (others.empty() ? "" : ", ") + std::string("{\"file\": ") + json_text(other.file) +
              ", \"owner\": " + json_string(host_text_in_utf8(other.owner)) + "}";
  }
  out += "  \"information\": {\"bulletin\": {\"present\": " + json_bool(board.bulletin_present) +
         ", \"date\": " +
         (board.bulletin_date ? json_text(*board.bulletin_date) : std::string("null")) +
         "}, \"winner_status_present\": " + json_bool(board.winner_status_present) +
         ", \"other_owners\": [" + others + "]}\n";
  return out + "}\n";
}

}  // namespace quibol
