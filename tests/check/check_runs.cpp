#include "check/check_runs.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "base/file_names.h"
#include "base/upper_case.h"
#include "check/check_report.h"
#include "faults/sites.h"
#include "host/clock.h"
#include "host/file_system.h"
#include "ops/history.h"
#include "run/report.h"
#include "support/bulletin_expect.h"
#include "support/crlf.h"
#include "support/fake_processes.h"
#include "support/scoped_directory.h"
#ifndef _WIN32
#include "support/posix/acting_as_owner.h"
#endif
#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol {

namespace {

// Only bounds the wait for a program that should end: a Windows program
// under wine on a loaded machine takes its time.
constexpr std::chrono::milliseconds program_timeout{60000};

bool has_finding(const BoardCheck& board, FindingKind kind) {
  return board.finding_counts.count(kind) > 0;
}

// The bulletin the check made against the close's, the date in it the one
// the close wrote where the day changed between the two.
void expect_bulletin_as_made(const BoardCheck& check, const std::string& written) {
  std::string made = check.next_bulletin;
  const std::string before_date = "Ending ";
  const std::size_t at = written.find(before_date);
  if (at != std::string::npos)
    made = with_bulletin_date(made, written.substr(at + before_date.size(), 10));
  EXPECT_EQ(made, written);
}

// The close's line of QUIBOL.HIS against what the check foresaw.
void expect_history_line(const BoardCheck& check) {
  const std::vector<std::string> lines = split_crlf(read_file(check.data_host + "QUIBOL.HIS"));
  ASSERT_FALSE(lines.empty());
  const std::optional<ClosedPeriod> closed = parse_history_line(lines.back());
  ASSERT_TRUE(closed) << lines.back();
  EXPECT_EQ(closed->scored, static_cast<std::uint64_t>(check.scored)) << lines.back();
  EXPECT_EQ(closed->passed_over, static_cast<std::uint64_t>(check.passed_over)) << lines.back();
  EXPECT_EQ(closed->period, check.config.period);
  EXPECT_EQ(closed->winner.has_value(), check.winner.has_value());
  if (closed->winner && check.winner) {
    EXPECT_EQ(closed->winner->id, check.winner->id);
    EXPECT_EQ(closed->winner->name, check.winner->name);
    EXPECT_EQ(closed->winner->banked_before, check.winner->banked_time);
    EXPECT_EQ(std::optional<Text>(closed->winner->banked_after), check.winner->awarded_time);
  }
}

// The leftovers the check told the close removes from the home are gone.
void expect_home_cleared(const BoardCheck& check, const InstallationTree& tree) {
  for (const Finding& finding : check.findings) {
    if (finding.kind == FindingKind::leftover && finding.advice.starts_with("nothing") &&
        finding.subject.file.find('\\') == std::string::npos) {
      EXPECT_FALSE(tree.exists("home/" + finding.subject.file)) << finding.subject.file;
    }
  }
}

// The bytes of a player's record, found as the runs find it.
std::string record_bytes(const InstallationTree& tree, const BoardCheck& check, const Text& id) {
  const ScopedDirectory in_home(tree.home());
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
  FakeProcesses processes(*fs);
  processes.set_variable("QUIBOL_DRIVE_C", tree.drive().string());
  const TextFiles files(*fs, DosPaths(*fs, processes));
  return read_file(
      files.name(DosPath(check.config.data_directory + record_file_name(id))).host.text());
}

// Whether the next /R finishes the close a stopped run committed, and
// nothing else stops it first.
bool finishes_another(const BoardCheck& check) {
  if (!has_finding(check, FindingKind::interrupted_close))
    return false;
  return std::none_of(check.findings.begin(), check.findings.end(), [](const Finding& finding) {
    return finding.stops_close && finding.kind != FindingKind::interrupted_close;
  });
}

}  // namespace

std::map<std::string, std::string> snapshot_but_leftovers(const InstallationTree& tree) {
  std::map<std::string, std::string> kept;
  for (const auto& [path, bytes] : tree.snapshot()) {
    const std::string name = path.substr(path.find_last_of('/', path.size() - 2) + 1);
    if (!is_leftover_name(name))
      kept.emplace(path, bytes);
  }
  return kept;
}

std::string document_text(const std::string& cp437) {
  return cp437.empty() ? "null" : cp437_to_utf8(cp437);
}

void lay_out_healthy(const InstallationTree& tree) {
  build(Site::period_close, tree);
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
}

BoardCheck check_in_process(const InstallationTree& tree, CheckScope scope) {
#ifndef _WIN32
  const ActingAsOwnerOf as_the_program_looks(tree.home().string());
#endif
  const ScopedDirectory in_home(tree.home());
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
  const std::unique_ptr<ProcessEnvironment> host = make_process_environment();
  const std::unique_ptr<Clock> clock = make_system_clock();
  FakeProcesses processes(*fs);
  processes.take_identities_from(*host);
  processes.set_variable("QUIBOL_DRIVE_C", tree.drive().string());
  return check_board(*fs, processes, *clock, scope);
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
  EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 3) << run.status << "\n"
                                                                     << run.err;
  EXPECT_EQ(run.err, "");
  const json::Value document = json::parse(run.out);
  EXPECT_EQ(document["status"].number, run.status);
  return document;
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
    const Subject& subject = finding.subject;
    keys.push_back({finding_kind_name(finding.kind), document_text(subject.id), subject.line,
                    subject.id.empty() ? document_text(subject.file) : "null"});
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<FindingKey> keys_of(const json::Value& document) {
  std::vector<FindingKey> keys;
  for (const json::Value& finding : document["findings"].items) {
    const json::Value& line = finding["line"];
    const std::string id = finding["id"].text_or_null();
    keys.push_back({finding["kind"].string, id, line.is_null() ? 0 : static_cast<long>(line.number),
                    id == "null" ? finding["file"].text_or_null() : "null"});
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
  // The player's lines by the id as DOS folds it, for the lines that name
  // his record again.
  std::map<std::string, std::vector<const char*>> said_of;
  // What /R says of a player, by the kind of finding that names him.
  const std::map<std::string, const char*> said_for = {{"no_record", "passed over"},
                                                       {"passed_over", "passed over"},
                                                       {"needs_upgrade", "passed over"},
                                                       {"not_reset", "not reset"}};
  // The report shows an id by its first 60 characters.
  const auto shown = [](const std::string& id) {
    return cp437_to_utf8(shown_text(utf8_to_cp437(id)));
  };
  for (const FindingKey& finding : findings) {
    if (const auto said = said_for.find(finding.kind); said != said_for.end()) {
      mentions.push_back({said->second, shown(finding.id)});
      said_of[fold_case(utf8_to_cp437(finding.id))].push_back(said->second);
    } else if (finding.kind == "refused_line") {
      mentions.push_back({"refused", std::to_string(finding.line)});
    }
  }
  for (const FindingKey& finding : findings) {
    if (finding.kind != "duplicate_id")
      continue;
    for (const char* what : said_of[fold_case(utf8_to_cp437(finding.id))])
      mentions.push_back({what, shown(finding.id)});
  }
  std::sort(mentions.begin(), mentions.end());
  return mentions;
}

int expected_status(const BoardCheck& board) {
  if (!board.closes_period)
    return 3;
  return board.finding_counts.empty() ? 0 : 1;
}

CloseReport expect_close_as_foreseen(const BoardCheck& check, const InstallationTree& tree) {
  const std::string words = text_report(check, CheckScope{});
  const auto before = snapshot_but_leftovers(tree);
  const PipedRun close = run_switch(tree, "/R");
  const CloseReport report = parse_close_report(close.err);
  const std::vector<Mention> foreseen = mentions_foreseen(keys_of(check));
  // A close that stops names the players before the point where it stops,
  // and none after it.
  if (check.closes_period) {
    EXPECT_EQ(report.mentions, foreseen) << close.err;
  } else {
    EXPECT_TRUE(std::includes(foreseen.begin(), foreseen.end(), report.mentions.begin(),
                              report.mentions.end()))
        << close.err;
  }
  expect_home_cleared(check, tree);

  const std::string no_close = "The next /R would not close the period: ";
  if (!check.closes_period) {
    EXPECT_TRUE(words.starts_with(no_close)) << words;
    if (finishes_another(check)) {
      EXPECT_EQ(close.status, 0) << close.err;
    } else {
      EXPECT_EQ(close.status, 1) << close.err;
      // A committed close that cannot be finished may be finished in part,
      // and so may one that cannot be put in place after its commit.
      const bool in_part =
          std::any_of(check.findings.begin(), check.findings.end(), [](const Finding& finding) {
            return finding.kind == FindingKind::interrupted_close ||
                   finding.reason.find("/R commits the close and then") != std::string::npos;
          });
      if (!in_part) {
        EXPECT_EQ(snapshot_but_leftovers(tree), before) << "a close that stopped changed the board";
      }
    }
    return report;
  }
  EXPECT_EQ(close.status, 0) << close.err;
  EXPECT_TRUE(words.starts_with("The next /R closes the period")) << words;
  const std::string bulletin = read_file(check.data_host + "QUIBOL.BUL");
  expect_bulletin_as_made(check, bulletin);
  expect_history_line(check);
  if (!check.winner) {
    EXPECT_NE(words.find("/R writes the no-winner bulletin"), std::string::npos) << words;
    expect_no_winner_bulletin(bulletin, check.config.bulk_time);
    return report;
  }
  const Winner& winner = *check.winner;
  EXPECT_TRUE(winner.awarded_time);
  const std::vector<std::string> record = split_crlf(record_bytes(tree, check, winner.id));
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
