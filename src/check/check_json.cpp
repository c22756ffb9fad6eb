// The JSON document of quibol-check: the report's parts as members, the
// board's texts in UTF-8 by their glyphs.
#include <cstdio>
#include <string_view>

#include "check/check_report.h"
#include "check/report_words.h"
#include "host/file_system.h"

namespace quibol {

namespace {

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

std::string json_or_null(const Text& text) {
  return text.empty() ? std::string("null") : json_text(text);
}

std::string json_bool(bool value) {
  return value ? "true" : "false";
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

std::string standings_json(const BoardCheck& board) {
  return "{\"ranked\": " + std::to_string(board.ranked) +
         ", \"closes_period\": " + json_bool(board.closes_period) +
         ", \"before_a_running_close\": " + json_bool(board.run_under_way) +
         ", \"shown\": " + json_list(board.standings, standing_json, "  ") +
         ",\n    \"winner\": " + winner_json(board) + "}";
}

std::string finding_json(const Finding& finding) {
  const Subject& subject = finding.subject;
  return std::string("{\"kind\": ") + json_string(finding_kind_name(finding.kind)) +
         ", \"id\": " + json_or_null(subject.id) +
         ", \"line\": " + (subject.line > 0 ? std::to_string(subject.line) : std::string("null")) +
         ", \"file\": " + json_or_null(subject.file) + ", \"host\": " +
         (subject.host.empty() ? std::string("null")
                               : json_string(host_text_in_utf8(subject.host))) +
         ", \"stops_close\": " + json_bool(finding.stops_close) +
         ", \"reason\": " + json_string(finding.reason) +
         ", \"advice\": " + json_string(finding.advice) + "}";
}

std::string finding_counts_json(const BoardCheck& board) {
  std::string out;
  for (const auto& [kind, count] : board.finding_counts) {
    out += (out.empty() ? "" : ", ") + json_string(finding_kind_name(kind)) + ": " +
           std::to_string(count);
  }
  return "{" + out + "}";
}

std::string close_json(const ClosedPeriod& closed) {
  std::string winner = "null";
  if (closed.winner) {
    const ClosedPeriod::Winner& won = *closed.winner;
    winner = "{\"id\": " + json_text(won.id) + ", \"name\": " + json_text(won.name) +
             ", \"score\": " + json_text(won.score) +
             ", \"banked_before\": " + json_text(won.banked_before) +
             ", \"banked_after\": " + json_text(won.banked_after) + "}";
  }
  return "{\"when\": " + json_text(history_time_text(closed.when)) +
         ", \"period\": " + json_text(closed.period) + ", \"winner\": " + winner +
         ", \"bulk_minutes\": " + json_text(closed.bulk_minutes) +
         ", \"scored\": " + std::to_string(closed.scored) +
         ", \"passed_over\": " + std::to_string(closed.passed_over) + "}";
}

std::string information_json(const BoardCheck& board) {
  std::string others;
  for (const OtherOwner& other : board.other_owners) {
    others += (others.empty() ? "" : ", ") + std::string("{\"file\": ") + json_text(other.file) +
              ", \"owner\": " + json_string(host_text_in_utf8(other.owner)) + "}";
  }
  const HistoryRead& history = board.history;
  return "{\"run_under_way\": " + json_bool(board.run_under_way) +
         ", \"last_close\": " + (history.last ? close_json(*history.last) : std::string("null")) +
         ",\n    \"bulletin\": {\"present\": " + json_bool(board.bulletin_present) +
         ", \"date\": " +
         (board.bulletin_date ? json_text(*board.bulletin_date) : std::string("null")) +
         "}, \"winner_status_present\": " + json_bool(board.winner_status_present) +
         ", \"other_owners\": [" + others +
         "], \"other_owner_count\": " + std::to_string(board.other_owner_count) + "}";
}

std::string history_json(const BoardCheck& board) {
  return "{\"present\": " + json_bool(board.history.present) +
         ", \"closes\": " + std::to_string(board.history.closes) +
         ", \"shown\": " + json_list(board.history.shown, close_json, "  ") + "}";
}

}  // namespace

std::string json_report(const BoardCheck& board, const CheckScope& scope) {
  std::string out = "{\n";
  out += "  \"verdict\": " + json_string(verdict_line(board)) + ",\n";
  out += "  \"status\": " + std::to_string(status_of(board)) + ",\n";
  out += "  \"configuration\": " + configuration_json(board) + ",\n";
  out += "  \"standings\": " + standings_json(board) + ",\n";
  out += "  \"findings\": " + json_list(board.findings, finding_json, "  ") + ",\n";
  out += "  \"finding_counts\": " + finding_counts_json(board) + ",\n";
  out += "  \"counts\": {\"indexed_ids\": " + std::to_string(board.indexed_ids) +
         ", \"records_found\": " + std::to_string(board.records_found) +
         ", \"scored\": " + std::to_string(board.scored) +
         ", \"passed_over\": " + std::to_string(board.passed_over) + "},\n";
  out += "  \"information\": " + information_json(board);
  if (scope.history > 0)
    out += ",\n  \"history\": " + history_json(board);
  return out + "\n}\n";
}

}  // namespace quibol
