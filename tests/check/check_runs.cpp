#include "check/check_runs.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "base/upper_case.h"
#include "check/check_report.h"
#include "faults/sites.h"
#include "host/file_system.h"
#include "support/bulletin_expect.h"
#include "support/crlf.h"
#include "support/fake_processes.h"
#include "support/scoped_directory.h"

namespace quibol {

namespace {

// Only bounds the wait for a program that should end: a Windows program
// under wine on a loaded machine takes its time.
constexpr std::chrono::milliseconds program_timeout{60000};

bool has_finding(const BoardCheck& board, const std::vector<FindingKind>& kinds) {
  return std::any_of(board.findings.begin(), board.findings.end(), [&](const Finding& finding) {
    return std::find(kinds.begin(), kinds.end(), finding.kind) != kinds.end();
  });
}

}  // namespace

std::string document_text(const std::string& cp437) {
  return cp437.empty() ? "null" : cp437_to_utf8(cp437);
}

void lay_out_healthy(const InstallationTree& tree) {
  build(Site::period_close, tree);
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
}

BoardCheck check_in_process(const InstallationTree& tree, CheckScope scope) {
  const ScopedDirectory in_home(tree.home());
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
  const std::unique_ptr<ProcessEnvironment> host = make_process_environment();
  FakeProcesses processes(*fs);
  processes.take_identities_from(*host);
  processes.set_variable("QUIBOL_DRIVE_C", tree.drive().string());
  return check_board(*fs, processes, scope);
}

PipedRun run_check(const InstallationTree& tree, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {QUIBOL_CHECK_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_piped(argv, tree.home().string(), tree.environment(), {}, program_timeout);
}

json::Value check_document(const InstallationTree& tree,
                           const std::vector<std::string>& arguments) {
  std::vector<std::string> with_json = {"--json"};
  with_json.insert(with_json.end(), arguments.begin(), arguments.end());
  const PipedRun run = run_check(tree, with_json);
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
  EXPECT_EQ(run.err, "");
  return json::parse(run.out);
}

PipedRun run_switch(const InstallationTree& tree, const std::string& switch_text) {
  return run_piped({QUIBOL_BINARY, switch_text}, tree.home().string(),
                   tree.environment(QUIBOL_CMD_BINARY), {}, program_timeout);
}

void PrintTo(const FindingKey& key, std::ostream* out) {
  *out << key.kind << " id " << key.id << " line " << key.line << " file " << key.file;
}

std::vector<FindingKey> keys_of(const BoardCheck& board) {
  std::vector<FindingKey> keys;
  for (const Finding& finding : board.findings) {
    keys.push_back({finding_kind_name(finding.kind), document_text(finding.subject.id),
                    finding.subject.line, document_text(finding.subject.file)});
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<FindingKey> keys_of(const json::Value& document) {
  std::vector<FindingKey> keys;
  for (const json::Value& finding : document["findings"].items) {
    const json::Value& line = finding["line"];
    keys.push_back({finding["kind"].string, finding["id"].text_or_null(),
                    line.is_null() ? 0 : static_cast<long>(line.number),
                    finding["file"].text_or_null()});
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

void PrintTo(const StandingKey& key, std::ostream* out) {
  *out << key.rank << ". " << key.id << " (" << key.name << ") " << key.score << ", banked "
       << key.banked_time;
}

void PrintTo(const WinnerKey& key, std::ostream* out) {
  *out << key.id << " (" << key.name << ") " << key.score << ", awarded " << key.awarded_time;
}

std::vector<StandingKey> standings_of(const BoardCheck& board) {
  std::vector<StandingKey> keys;
  for (const Standing& standing : board.standings) {
    keys.push_back({standing.rank, cp437_to_utf8(standing.id), cp437_to_utf8(standing.name),
                    standing.score, cp437_to_utf8(standing.banked_time)});
  }
  return keys;
}

std::vector<StandingKey> standings_of(const json::Value& document) {
  std::vector<StandingKey> keys;
  for (const json::Value& standing : document["standings"]["shown"].items) {
    keys.push_back({static_cast<long>(standing["rank"].number), standing["id"].string,
                    standing["name"].string, static_cast<int>(standing["score"].number),
                    standing["banked_time"].string});
  }
  return keys;
}

std::optional<WinnerKey> winner_of(const BoardCheck& board) {
  if (!board.winner)
    return std::nullopt;
  const Winner& winner = *board.winner;
  return WinnerKey{cp437_to_utf8(winner.id), cp437_to_utf8(winner.name), winner.score,
                   winner.awarded_time ? cp437_to_utf8(*winner.awarded_time) : "null"};
}

std::optional<WinnerKey> winner_of(const json::Value& document) {
  const json::Value& winner = document["standings"]["winner"];
  if (winner.is_null())
    return std::nullopt;
  return WinnerKey{winner["id"].string, winner["name"].string,
                   static_cast<int>(winner["score"].number), winner["awarded_time"].text_or_null()};
}

void PrintTo(const Mention& mention, std::ostream* out) {
  *out << mention.what << " " << mention.subject;
}

CloseReport parse_close_report(const std::string& standard_error, const std::string& speaker) {
  // "<what> <subject><after>": the subject runs up to `after`.
  struct Form {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::vector<Form> forms = {
      {"passed over", "passed over player ", ": "},
      {"not reset", "player ", " scored but not reset: "},
      {"refused", "passed over line ", " of the index, \""},
  };
  CloseReport report;
  std::istringstream lines(standard_error);
  for (std::string line; std::getline(lines, line);) {
    const std::string lead = speaker + ": ";
    const std::string text = line.starts_with(lead) ? line.substr(lead.size()) : line;
    bool parsed = false;
    for (const Form& form : forms) {
      if (!text.starts_with(form.before))
        continue;
      const std::size_t end = text.find(form.after, form.before.size());
      if (end == std::string::npos)
        continue;
      report.mentions.push_back(
          {form.what, text.substr(form.before.size(), end - form.before.size())});
      parsed = true;
      break;
    }
    if (!parsed)
      report.other_lines.push_back(line);
  }
  std::sort(report.mentions.begin(), report.mentions.end());
  return report;
}

std::vector<Mention> mentions_foreseen(const std::vector<FindingKey>& findings) {
  std::vector<Mention> mentions;
  // The player's lines by the id as the index folds it, for its repeats.
  std::map<std::string, std::vector<const char*>> said_of;
  // What /R says of a player, by the kind of finding that names him.
  const std::map<std::string, const char*> said_for = {{"no_record", "passed over"},
                                                       {"passed_over", "passed over"},
                                                       {"needs_upgrade", "passed over"},
                                                       {"not_reset", "not reset"}};
  for (const FindingKey& finding : findings) {
    if (const auto said = said_for.find(finding.kind); said != said_for.end()) {
      mentions.push_back({said->second, finding.id});
      said_of[fold_case(finding.id)].push_back(said->second);
    } else if (finding.kind == "refused_line") {
      mentions.push_back({"refused", std::to_string(finding.line)});
    }
  }
  for (const FindingKey& finding : findings) {
    if (finding.kind != "duplicate_id")
      continue;
    for (const char* what : said_of[fold_case(finding.id)])
      mentions.push_back({what, finding.id});
  }
  std::sort(mentions.begin(), mentions.end());
  return mentions;
}

bool close_stops(const BoardCheck& board) {
  return has_finding(board, {FindingKind::config_short, FindingKind::index_missing,
                             FindingKind::index_unreadable, FindingKind::close_abandoned});
}

CloseReport expect_close_as_foreseen(const BoardCheck& check, const InstallationTree& tree) {
  const std::string words = text_report(check, CheckScope{});
  const auto before = tree.snapshot();
  const PipedRun close = run_switch(tree, "/R");
  const CloseReport report = parse_close_report(close.err);
  EXPECT_EQ(report.mentions, mentions_foreseen(keys_of(check))) << close.err;

  const bool finishes_another = has_finding(check, {FindingKind::interrupted_close});
  EXPECT_EQ(check.closes_period, !close_stops(check) && !finishes_another);
  const std::string no_close = "the next /R does not close the period on these standings";
  if (close_stops(check)) {
    EXPECT_EQ(close.status, 1) << close.err;
    EXPECT_EQ(tree.snapshot(), before) << "a close that stopped changed the board";
    EXPECT_NE(words.find(no_close), std::string::npos) << words;
    return report;
  }
  EXPECT_EQ(close.status, 0) << close.err;
  // The next /R finishes the close a stopped run committed, and no other.
  if (finishes_another) {
    EXPECT_NE(words.find(no_close), std::string::npos) << words;
    return report;
  }
  EXPECT_EQ(words.find(no_close), std::string::npos) << words;
  const std::string bulletin = read_file(check.data_host + "QUIBOL.BUL");
  if (!check.winner) {
    EXPECT_NE(words.find("/R writes the no-winner bulletin"), std::string::npos) << words;
    expect_no_winner_bulletin(bulletin, "30");
    return report;
  }
  const Winner& winner = *check.winner;
  EXPECT_TRUE(winner.awarded_time);
  const std::vector<std::string> record =
      split_crlf(read_file(check.data_host + winner.id + ".DAT"));
  EXPECT_EQ(record.size(), 15u);
  if (winner.awarded_time && record.size() > 2) {
    EXPECT_EQ(record[2], *winner.awarded_time);
  }
  const std::string winner_line = "@0E@              The Winner is @0F@" + winner.name +
                                  " @0B@with a Score of @0F@" + std::to_string(winner.score) +
                                  "\r\n";
  EXPECT_NE(bulletin.find(winner_line), std::string::npos) << bulletin;
  return report;
}

}  // namespace quibol
