// Each kind of finding on a board made to show it: found in process, in the
// report (its subject at the start of its line, its kind at the end) and in
// the JSON document, with the subject right, and with no finding besides
// the ones the board's fault brings; then quibol /R does what the check
// said it would.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "check/check_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/crlf.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// Findings told by full path have this prefix in their subject; others, such as "17.DAT" or
// "~QUIBOL.LCK", go by the bare name. It has to stand above finding_cases, whose initializer reads
// it, since the globals of one file are initialized in the order of their definitions.
const std::string data_path = data_directory_path;

// The key is compared with the check in process and with the JSON document, the subject with the
// text of the report, so one row serves all three readings.
struct Expected {
  // In order: the kind, the id or refused text, the line of the index, and the file or path.
  // "null" stands where a finding has no such text, and 0 where it has no line of the index.
  FindingKey key;
  std::string subject;  // as the report's line begins
};

struct FindingCase {
  const char* what;
  // What becomes of the healthy board.
  std::function<void(const InstallationTree&)> fault;
  // May be in any order, as the test sorts both sides. The lists are compared whole, so a finding
  // left out fails the row just as a wrong one does.
  std::vector<Expected> findings;
};

// Cuts a record down to its first `lines` lines: record_of(42, 5) keeps five. A number above the
// record's length would pad it with empty lines instead.
std::vector<std::string> record_of(int seed, std::size_t lines) {
  std::vector<std::string> record = player_lines(seed);
  record.resize(lines);
  return record;
}

void write_index(const InstallationTree& tree, const std::vector<std::string>& lines) {
  tree.write_data("QUIBOL.IDX", crlf_lines(lines));
}

// The data directory moved to a path of the drive, and QUIBOL.CFG naming it.
void move_data_directory(const InstallationTree& tree, const std::string& name) {
  std::filesystem::rename(tree.data(), tree.drive() / name);
  std::vector<std::string> config = current_config();
  // The first line of the configuration names the data directory, with its drive and a closing
  // backslash. For long_directory that makes 3 + 60 + 1 = 64 characters. It must be the name used
  // in the rename, or the configuration would lead to a directory that is not there.
  config[0] = "C:\\" + name + "\\";
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
}

const std::string long_directory(60, 'D');

const std::vector<FindingCase> finding_cases = {
    {"config_short",
     [](const InstallationTree& tree) {
       tree.write_home("QUIBOL.CFG", crlf_lines(legacy_config()));
     },
     {{{"config_short", "null", 0, "QUIBOL.CFG"}, "QUIBOL.CFG"}}},
    {"path_too_long",
     [](const InstallationTree& tree) { move_data_directory(tree, long_directory); },
     {{{"path_too_long", "null", 0, "C:\\" + long_directory + "\\"},
       "C:\\" + long_directory + "\\"}}},
    {"index_missing",
     [](const InstallationTree& tree) { std::filesystem::remove(tree.data() / "QUIBOL.IDX"); },
     {{{"index_missing", "null", 0, data_path + "QUIBOL.IDX"}, data_path + "QUIBOL.IDX"}}},
    // Saved with LF line ends: one line, which can be no id, and no other. The
    // document shows its control bytes by their glyphs (LF as U+25D9), the
    // report's line as \xHH.
    {"index_unreadable",
     [](const InstallationTree& tree) { tree.write_data("QUIBOL.IDX", "17\n23\n42\n"); },
     {{{"refused_line", "17\u25D923\u25D942\u25D9", 1, "null"},
       "line 1 of the index, \"17\\x0A23\\x0A42\\x0A\""},
      {{"index_unreadable", "null", 0, data_path + "QUIBOL.IDX"}, data_path + "QUIBOL.IDX"},
      {{"unindexed_record", "null", 0, "17.DAT"}, "17.DAT"},
      {{"unindexed_record", "null", 0, "23.DAT"}, "23.DAT"},
      {{"unindexed_record", "null", 0, "42.DAT"}, "42.DAT"}}},
    {"refused_line",
     [](const InstallationTree& tree) {
       write_index(tree, {"17", "..", "23", "42"});
     },
     {{{"refused_line", "..", 2, "null"}, "line 2 of the index, \"..\""}}},
    {"no_record",
     [](const InstallationTree& tree) {
       // No 88.DAT goes with the added id, which is the whole fault; the three lines before it
       // keep their places.
       write_index(tree, {"17", "23", "42", "88"});
     },
     {{{"no_record", "88", 4, "null"}, "player 88 (line 4 of the index)"}}},
    {"duplicate_id",
     [](const InstallationTree& tree) {
       write_index(tree, {"17", "23", "42", "17"});
     },
     {{{"duplicate_id", "17", 4, "null"}, "player 17 (line 4 of the index)"}}},
    {"unindexed_record",
     [](const InstallationTree& tree) { tree.write_data("99.DAT", crlf_lines(player_lines(99))); },
     {{{"unindexed_record", "null", 0, "99.DAT"}, "99.DAT"}}},
    {"passed_over_for_too_few_lines",
     [](const InstallationTree& tree) { tree.write_data("42.DAT", crlf_lines(record_of(42, 5))); },
     {{{"passed_over", "42", 3, "null"}, "player 42 (line 3 of the index)"}}},
    {"passed_over_for_a_score_beyond_16_bits",
     [](const InstallationTree& tree) {
       std::vector<std::string> record = player_lines(42);
       // Each counter fits in 16 bits, but these two alone add up to 33000, above the 32767 a
       // signed 16-bit number can hold.
       record[7] = "30000";
       record[8] = "3000";
       tree.write_data("42.DAT", crlf_lines(record));
     },
     {{{"passed_over", "42", 3, "null"}, "player 42 (line 3 of the index)"}}},
    {"needs_upgrade",
     [](const InstallationTree& tree) {
       // A record in the legacy form gets a kind of its own, where the one cut to five lines above
       // is passed_over.
       tree.write_data("42.DAT", crlf_lines(legacy_player_lines(42)));
     },
     {{{"needs_upgrade", "42", 3, "null"}, "player 42 (line 3 of the index)"}}},
    {"not_reset",
     [](const InstallationTree& tree) { tree.make_data_read_only("17.DAT"); },
     {{{"not_reset", "17", 1, "null"}, "player 17 (line 1 of the index)"},
      {{"owner_cannot_write", "17", 1, "null"}, "player 17 (line 1 of the index)"}}},
    {"close_abandoned_for_a_read_only_winner",
     [](const InstallationTree& tree) { tree.make_data_read_only("23.DAT"); },
     {{{"not_reset", "23", 2, "null"}, "player 23 (line 2 of the index)"},
      {{"owner_cannot_write", "23", 2, "null"}, "player 23 (line 2 of the index)"},
      {{"close_abandoned", "23", 0, "null"}, "player 23"}}},
    {"close_abandoned_for_an_award_beyond_16_bits",
     [](const InstallationTree& tree) {
       std::vector<std::string> record = player_lines(23);
       // With an award of 30 this comes to 32780, past 32767. The record still reads well and
       // still wins, so the abandoned close is the one finding, and it names the player without a
       // line of the index.
       record[2] = "32750";
       tree.write_data("23.DAT", crlf_lines(record));
     },
     {{{"close_abandoned", "23", 0, "null"}, "player 23"}}},
    {"close_abandoned_for_a_read_only_bulletin",
     [](const InstallationTree& tree) {
       // The file has to be written before it is made read-only. No player is at fault here, so
       // the finding names the bulletin's path and leaves the id null.
       tree.write_data("QUIBOL.BUL", "@CLS@ last week's\r\n");
       tree.make_data_read_only("QUIBOL.BUL");
     },
     {{{"close_abandoned", "null", 0, data_path + "QUIBOL.BUL"}, data_path + "QUIBOL.BUL"}}},
    // A run opens the lock for writing: a stale one it cannot open ends it.
    {"close_abandoned_for_a_read_only_lock",
     [](const InstallationTree& tree) {
       tree.write_data("~QUIBOL.LCK", "");
       tree.make_data_read_only("~QUIBOL.LCK");
     },
     {{{"lock_present", "null", 0, "~QUIBOL.LCK"}, "~QUIBOL.LCK"},
      {{"close_abandoned", "null", 0, "~QUIBOL.LCK"}, "~QUIBOL.LCK"}}},
    {"close_abandoned_for_a_lock_that_is_a_directory",
     [](const InstallationTree& tree) {
       // A directory under the lock's name brings the same two findings as the read-only lock; a
       // stale lock that can be written brings lock_present alone.
       std::filesystem::create_directory(tree.data() / "~QUIBOL.LCK");
     },
     {{{"lock_present", "null", 0, "~QUIBOL.LCK"}, "~QUIBOL.LCK"},
      {{"close_abandoned", "null", 0, "~QUIBOL.LCK"}, "~QUIBOL.LCK"}}},
    {"owner_cannot_write",
     [](const InstallationTree& tree) { tree.make_data_read_only("WINNER.DAT"); },
     {{{"owner_cannot_write", "null", 0, "WINNER.DAT"}, "WINNER.DAT"}}},
    {"interrupted_close",
     [](const InstallationTree& tree) { build(Site::committed_close, tree); },
     {{{"interrupted_close", "null", 0, "~QUIBOL.JNL"}, "~QUIBOL.JNL"},
      {{"lock_present", "null", 0, "~QUIBOL.LCK"}, "~QUIBOL.LCK"}}},
    // Runs take no notice of a file named as the journal that is none, and
    // end on one they cannot read.
    {"leftover_named_as_the_journal",
     [](const InstallationTree& tree) { tree.write_data("~QUIBOL.JNL", "QUIBOL CLOSE\r\n"); },
     {{{"leftover", "null", 0, "~QUIBOL.JNL"}, "~QUIBOL.JNL"}}},
    {"close_abandoned_for_a_journal_that_is_a_directory",
     [](const InstallationTree& tree) {
       std::filesystem::create_directory(tree.data() / "~QUIBOL.JNL");
     },
     {{{"close_abandoned", "null", 0, "~QUIBOL.JNL"}, "~QUIBOL.JNL"}}},
    {"staged_leftovers",
     [](const InstallationTree& tree) { build(Site::staged_close, tree); },
     {{{"staged_leftovers", "null", 0, data_path}, data_path},
      {{"lock_present", "null", 0, "~QUIBOL.LCK"}, "~QUIBOL.LCK"},
      {{"leftover", "null", 0, "~QUIBOL-FEDCBA9876543210.$$$"}, "~QUIBOL-FEDCBA9876543210.$$$"}}},
    {"lock_present",
     [](const InstallationTree& tree) { tree.write_data("~QUIBOL.LCK", ""); },
     {{{"lock_present", "null", 0, "~QUIBOL.LCK"}, "~QUIBOL.LCK"}}},
    {"leftover_in_the_home",
     [](const InstallationTree& tree) {
       tree.write_home("~QUIBOL-0123456789ABCDEF.$$$", "QUIBOL CLOSE\r\n");
     },
     {{{"leftover", "null", 0, "~QUIBOL-0123456789ABCDEF.$$$"}, "~QUIBOL-0123456789ABCDEF.$$$"}}},
    {"leftover_of_the_host",
     [](const InstallationTree& tree) { tree.write_data("~0123456789ABCDEF.DEL", ""); },
     {{{"leftover", "null", 0, "~0123456789ABCDEF.DEL"}, "~0123456789ABCDEF.DEL"}}},
    {"winner_status_missing",
     [](const InstallationTree& tree) { std::filesystem::remove(tree.data() / "WINNER.DAT"); },
     {{{"winner_status_missing", "null", 0, data_path + "WINNER.DAT"}, data_path + "WINNER.DAT"}}},
};

// The report's findings: the subject each line begins with, and its kind.
std::vector<std::pair<std::string, std::string>> findings_in_report(const std::string& report) {
  std::vector<std::pair<std::string, std::string>> found;
  std::istringstream lines(report);
  bool in_findings = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Findings (")) {
      in_findings = true;
    } else if (line.empty()) {
      in_findings = false;
    } else if (in_findings) {
      const std::size_t subject_end = line.find(": ");
      const std::size_t kind_start = line.rfind(" [");
      // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
      // that returns one. The check below then keeps npos out of the substr arithmetic.
      EXPECT_TRUE(line.starts_with("  ") && subject_end != std::string::npos &&
                  kind_start != std::string::npos && line.ends_with("]"))
          << line;
      if (subject_end == std::string::npos || kind_start == std::string::npos)
        continue;
      // The subject starts after the indent of 2. The 3 taken off the kind's length are the " ["
      // before it and the "]" after it.
      found.emplace_back(line.substr(2, subject_end - 2),
                         line.substr(kind_start + 2, line.size() - kind_start - 3));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

class FindingOfKind : public ::testing::TestWithParam<FindingCase> {};

// Lays out the healthy board, applies the row's one fault, and holds three readings of the same
// board against the row. The close comes last because it changes the files the readings look at.
TEST_P(FindingOfKind, IsToldWithItsSubject) {
  const FindingCase& row = GetParam();
  InstallationTree tree;
  lay_out_healthy(tree);
  row.fault(tree);
  std::vector<FindingKey> keys;
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Expected& expected : row.findings) {
    keys.push_back(expected.key);
    lines.emplace_back(expected.subject, expected.key.kind);
  }
  // Sorted like the results they are compared with, so the order in which the check happens to
  // find things does not matter.
  std::sort(keys.begin(), keys.end());
  std::sort(lines.begin(), lines.end());

  const BoardCheck check = check_in_process(tree);
  EXPECT_EQ(keys_of(check), keys);
  const PipedRun report = run_check(tree);
  // Every row expects at least one finding, and a check with findings ends with status 1 while
  // leaving standard error empty.
  EXPECT_EQ(report.status, 1) << report.err;
  EXPECT_EQ(report.err, "");
  EXPECT_EQ(findings_in_report(report.out), lines) << report.out;
  // findings_in_report passes over the number in the heading, so it is compared here; the newlines
  // on both sides make the heading a line of its own.
  EXPECT_NE(report.out.find("\nFindings (" + std::to_string(keys.size()) + ")\n"),
            std::string::npos)
      << report.out;
  EXPECT_EQ(keys_of(check_document(tree)), keys);
  // And the next close does what the check says of it.
  expect_close_as_foreseen(check, tree);
}

INSTANTIATE_TEST_SUITE_P(Boards, FindingOfKind, ::testing::ValuesIn(finding_cases),
                         case_table::test_name);

// Every kind the check can name has its board above: a new kind is not
// left untold.
TEST(FindingKinds, EachHasItsBoard) {
  std::set<std::string> shown;
  for (const FindingCase& row : finding_cases) {
    for (const Expected& expected : row.findings)
      shown.insert(expected.key.kind);
  }
  // Walks the kinds by number until one has no name. This needs the enumerators to run from 0
  // without a gap, as a gap would end the loop early and leave the kinds after it unchecked.
  for (int kind = 0;; ++kind) {
    const std::string name = finding_kind_name(static_cast<FindingKind>(kind));
    if (name == "unknown")
      break;
    EXPECT_TRUE(shown.count(name)) << name << " has no board";
  }
}

}  // namespace
}  // namespace quibol
