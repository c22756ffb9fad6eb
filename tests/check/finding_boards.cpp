/*
 * Holds a table of boards, each spoilt in one way, and the routine that checks what quibol-check
 * says of such a board. A row pairs a function that alters an installation with the findings and
 * exit status expected of it. The caller lays out a healthy board, runs the row's fault on it and
 * then hands both to expect_finding_board. That routine turns the row's findings into sorted lists
 * and compares them with the check in process, the printed report and the JSON document. It lets
 * the close run last, because a close changes the board, so every row needs a tree of its own.
 */
#include "check/finding_boards.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "check/check_report.h"
#include "faults/sites.h"
#include "ops/history.h"
#include "support/crlf.h"

namespace quibol {

namespace {

namespace fs = std::filesystem;

// A std::string, so that the rows can join file names to it with a plus sign.
const std::string data_path = data_directory_path;
// Shaped like the temporary that Site::staged_close leaves, with sixteen hexadecimal digits, but
// with other digits. Rows put it in the data directory or in the home.
const std::string temporary = "~QUIBOL-0123456789ABCDEF.$$$";

// Cuts the record to its first lines when it has more than asked for. Asking for more than it has
// would pad it with empty lines instead.
std::vector<std::string> record_of(int seed, std::size_t lines) {
  std::vector<std::string> record = player_lines(seed);
  record.resize(lines);
  return record;
}

// Replaces the whole index. The position in the list, counted from 1, is the line number the
// findings give, so adding an entry in the middle moves those after it.
void write_index(const InstallationTree& tree, const std::vector<std::string>& lines) {
  tree.write_data("QUIBOL.IDX", crlf_lines(lines));
}

// The data directory moved to a path of the drive, and QUIBOL.CFG naming it.
void move_data_directory(const InstallationTree& tree, const std::string& name) {
  fs::rename(tree.data(), tree.drive() / name);
  // Starts from the current configuration and changes only the path. Starting from legacy_config()
  // would bring a config_short finding that the row does not expect.
  std::vector<std::string> config = current_config();
  config[0] = "C:\\" + name + "\\";
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
}

// With "C:\" before it and a backslash after it, the path comes to 3 + 60 + 1 = 64 characters.
const std::string long_directory(60, 'D');

// Player 23, the winner, with a name no bulletin line can hold.
void name_the_winner_beyond_a_line(const InstallationTree& tree) {
  std::vector<std::string> record = player_lines(23);
  // The name alone stays 50 bytes under the limit of 32,750 that the close reports, so the record
  // is still read and player 23 still wins. Only the bulletin line, which puts more text around
  // the name, goes over.
  record[0] = std::string(32700, 'W');
  tree.write_data("23.DAT", crlf_lines(record));
}

FindingKey player(const char* kind, const std::string& id, long line) {
  return {kind, id, line, "null"};
}
// The counterpart for a file: no player id and no line. A finding with both a path and a line,
// such as history_line, fits neither helper and is spelt out in its row.
FindingKey file(const char* kind, const std::string& path) {
  return {kind, "null", 0, path};
}

}  // namespace

// The order of the findings within a row does not matter, as they are sorted before comparison,
// but each must be listed, including those that follow from the same fault. No row expects status
// 0, since each has at least one finding.
const std::vector<FindingCase>& finding_cases() {
  // Built once, on the first call, so references to its rows stay good for the whole run. The rows
  // read data_path, temporary and long_directory, which are set up when this file's globals are,
  // so the first call must come after that and not from another file's global initializer.
  static const std::vector<FindingCase> cases = {
      {"config_short",
       [](const InstallationTree& tree) {
         // The configuration lies in the home and not in the data directory, so its subject is the
         // bare file name.
         tree.write_home("QUIBOL.CFG", crlf_lines(legacy_config()));
       },
       {{file("config_short", "QUIBOL.CFG"), "QUIBOL.CFG"}},
       3},
      {"path_too_long",
       [](const InstallationTree& tree) { move_data_directory(tree, long_directory); },
       {{file("path_too_long", "C:\\" + long_directory + "\\"), "C:\\" + long_directory + "\\"}},
       1},
      {"index_missing",
       [](const InstallationTree& tree) { fs::remove(tree.data() / "QUIBOL.IDX"); },
       {{file("index_missing", data_path + "QUIBOL.IDX"), data_path + "QUIBOL.IDX"}},
       3},
      // Saved with LF line ends: one line, which can be no id, and no other. The
      // document shows its control bytes by their glyphs (LF as U+25D9), the
      // report's line as \xHH.
      {"index_unreadable",
       [](const InstallationTree& tree) { tree.write_data("QUIBOL.IDX", "17\n23\n42\n"); },
       {{player("refused_line", "17\u25D923\u25D942\u25D9", 1),
         "line 1 of the index, \"17\\x0A23\\x0A42\\x0A\""},
        {file("index_unreadable", data_path + "QUIBOL.IDX"), data_path + "QUIBOL.IDX"},
        {file("unindexed_record", data_path + "17.DAT"), data_path + "17.DAT"},
        {file("unindexed_record", data_path + "23.DAT"), data_path + "23.DAT"},
        {file("unindexed_record", data_path + "42.DAT"), data_path + "42.DAT"}},
       3},
      {"refused_line",
       [](const InstallationTree& tree) {
         // The three real ids stay in the index. Dropping one would leave its record unindexed and
         // add a second finding.
         write_index(tree, {"17", "..", "23", "42"});
       },
       {{player("refused_line", "..", 2), "line 2 of the index, \"..\""}},
       1},
      {"no_record",
       [](const InstallationTree& tree) {
         // The healthy board has no 88.DAT, so the added fourth line names a player without a
         // record.
         write_index(tree, {"17", "23", "42", "88"});
       },
       {{player("no_record", "88", 4), "player 88 (line 4 of the index)"}},
       1},
      // The same record by the index's id in either case: DOS finds one file.
      {"duplicate_id",
       [](const InstallationTree& tree) {
         write_index(tree, {"17", "23", "42", "17"});
       },
       {{player("duplicate_id", "17", 4), "player 17 (line 4 of the index)"}},
       1},
      {"unindexed_record",
       [](const InstallationTree& tree) {
         // The index is left alone, so nothing in it names the new record.
         tree.write_data("99.DAT", crlf_lines(player_lines(99)));
       },
       {{file("unindexed_record", data_path + "99.DAT"), data_path + "99.DAT"}},
       1},
      {"passed_over_for_too_few_lines",
       [](const InstallationTree& tree) {
         tree.write_data("42.DAT", crlf_lines(record_of(42, 5)));
       },
       {{player("passed_over", "42", 3), "player 42 (line 3 of the index)"}},
       1},
      {"passed_over_for_a_score_beyond_16_bits",
       [](const InstallationTree& tree) {
         // Each of the two numbers fits a signed 16-bit integer, but together they make 33,000,
         // which is more than 32,767.
         std::vector<std::string> record = player_lines(42);
         record[7] = "30000";
         record[8] = "3000";
         tree.write_data("42.DAT", crlf_lines(record));
       },
       {{player("passed_over", "42", 3), "player 42 (line 3 of the index)"}},
       1},
      {"needs_upgrade",
       [](const InstallationTree& tree) {
         // A record in the older form is told as needs_upgrade alone, not as passed_over too.
         tree.write_data("42.DAT", crlf_lines(legacy_player_lines(42)));
       },
       {{player("needs_upgrade", "42", 3), "player 42 (line 3 of the index)"}},
       1},
      {"not_reset",
       [](const InstallationTree& tree) { tree.make_data_read_only("17.DAT"); },
       {{player("not_reset", "17", 1), "player 17 (line 1 of the index)"},
        {player("owner_cannot_write", "17", 1), "player 17 (line 1 of the index)"}},
       1},
      {"close_abandoned_for_a_read_only_winner",
       [](const InstallationTree& tree) { tree.make_data_read_only("23.DAT"); },
       {{player("not_reset", "23", 2), "player 23 (line 2 of the index)"},
        {player("owner_cannot_write", "23", 2), "player 23 (line 2 of the index)"},
        {player("close_abandoned", "23", 0), "player 23"}},
       3},
      {"close_abandoned_for_an_award_beyond_16_bits",
       [](const InstallationTree& tree) {
         // 32,750 is itself within 16 bits, only 17 below the top of 32,767, so the record is read
         // and player 23 still wins. It is adding the award that goes over, which is why the close
         // is abandoned and the player is not passed over.
         std::vector<std::string> record = player_lines(23);
         record[2] = "32750";
         tree.write_data("23.DAT", crlf_lines(record));
       },
       {{player("close_abandoned", "23", 0), "player 23"}},
       3},
      {"close_abandoned_for_a_read_only_bulletin",
       [](const InstallationTree& tree) {
         // The file must exist before it can be made read-only. What it says does not matter to
         // the row.
         tree.write_data("QUIBOL.BUL", "@CLS@ last week's\r\n");
         tree.make_data_read_only("QUIBOL.BUL");
       },
       {{file("close_abandoned", data_path + "QUIBOL.BUL"), data_path + "QUIBOL.BUL"}},
       3},
      // The winner line of the bulletin would be longer than a text may be.
      {"close_abandoned_for_a_bulletin_line_beyond_the_text_limit",
       name_the_winner_beyond_a_line,
       {{file("close_abandoned", data_path + "QUIBOL.BUL"), data_path + "QUIBOL.BUL"}},
       3},
      {"refused_file_for_a_bulletin_that_is_a_directory",
       [](const InstallationTree& tree) { fs::create_directory(tree.data() / "QUIBOL.BUL"); },
       {{file("refused_file", data_path + "QUIBOL.BUL"), data_path + "QUIBOL.BUL"}},
       3},
      // A run opens the lock for writing: a stale one it cannot open ends it.
      {"close_abandoned_for_a_read_only_lock",
       [](const InstallationTree& tree) {
         // Two findings come of one file: the lock is there at all, and it cannot be opened for
         // writing. An empty lock that can be written brings only the first, with status 1, as the
         // lock_present row shows.
         tree.write_data("~QUIBOL.LCK", "");
         tree.make_data_read_only("~QUIBOL.LCK");
       },
       {{file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"},
        {file("close_abandoned", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"}},
       3},
      {"refused_file_for_a_lock_that_is_a_directory",
       [](const InstallationTree& tree) { fs::create_directory(tree.data() / "~QUIBOL.LCK"); },
       {{file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"},
        {file("refused_file", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"}},
       3},
      {"owner_cannot_write",
       [](const InstallationTree& tree) { tree.make_data_read_only("WINNER.DAT"); },
       {{file("owner_cannot_write", data_path + "WINNER.DAT"), data_path + "WINNER.DAT"}},
       1},
      // /U and /N refuse it; /R never touches it.
      {"refused_file_for_a_winner_status_that_is_a_directory",
       [](const InstallationTree& tree) {
         // The file has to go first, as a directory cannot be made where a file of that name
         // stands.
         fs::remove(tree.data() / "WINNER.DAT");
         fs::create_directory(tree.data() / "WINNER.DAT");
       },
       {{file("refused_file", data_path + "WINNER.DAT"), data_path + "WINNER.DAT"}},
       1},
      {"interrupted_close",
       [](const InstallationTree& tree) { build(Site::committed_close, tree); },
       {{file("interrupted_close", data_path + "~QUIBOL.JNL"), data_path + "~QUIBOL.JNL"},
        {file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"}},
       3},
      // Too short a QUIBOL.CFG for /R and /B: only /U finishes the close.
      {"interrupted_close_with_three_lines_of_configuration",
       [](const InstallationTree& tree) {
         // The configuration is shortened after the interrupted close is laid out, so its finding
         // joins the two for the journal and the lock.
         build(Site::committed_close, tree);
         tree.write_home("QUIBOL.CFG", crlf_lines(legacy_config()));
       },
       {{file("interrupted_close", data_path + "~QUIBOL.JNL"), data_path + "~QUIBOL.JNL"},
        {file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"},
        {file("config_short", "QUIBOL.CFG"), "QUIBOL.CFG"}},
       3},
      // Runs take no notice of a file named as the journal that is none, and
      // end on one they cannot read.
      {"leftover_named_as_the_journal",
       [](const InstallationTree& tree) { tree.write_data("~QUIBOL.JNL", "QUIBOL CLOSE\r\n"); },
       {{file("leftover", data_path + "~QUIBOL.JNL"), data_path + "~QUIBOL.JNL"}},
       1},
      {"refused_file_for_a_journal_that_is_a_directory",
       [](const InstallationTree& tree) { fs::create_directory(tree.data() / "~QUIBOL.JNL"); },
       {{file("refused_file", data_path + "~QUIBOL.JNL"), data_path + "~QUIBOL.JNL"}},
       3},
      {"staged_leftovers",
       [](const InstallationTree& tree) { build(Site::staged_close, tree); },
       {{file("staged_leftovers", data_path), data_path},
        {file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"},
        {file("leftover", data_path + "~QUIBOL-FEDCBA9876543210.$$$"),
         data_path + "~QUIBOL-FEDCBA9876543210.$$$"}},
       1},
      {"lock_present",
       [](const InstallationTree& tree) { tree.write_data("~QUIBOL.LCK", ""); },
       {{file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"}},
       1},
      // The runs clear up only after a run that left its lock.
      {"leftover_that_no_run_removes",
       [](const InstallationTree& tree) { tree.write_data(temporary, "half an index\r\n"); },
       {{file("leftover", data_path + temporary), data_path + temporary}},
       1},
      // ... and every one of them must go then.
      {"close_abandoned_for_a_read_only_leftover_of_a_stopped_run",
       [](const InstallationTree& tree) {
         // The lock is what makes the difference: with the temporary alone the row above expects
         // only a leftover and status 1. With a lock the next run has to remove the temporary, and
         // being read-only it cannot be removed.
         tree.write_data("~QUIBOL.LCK", "");
         tree.write_data(temporary, "half an index\r\n");
         tree.make_data_read_only(temporary);
       },
       {{file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"},
        {file("leftover", data_path + temporary), data_path + temporary},
        {file("close_abandoned", data_path + temporary), data_path + temporary}},
       3},
      // Every run removes what a stopped /N or /U left in the home.
      {"leftover_in_the_home",
       [](const InstallationTree& tree) { tree.write_home(temporary, "QUIBOL CLOSE\r\n"); },
       {{file("leftover", temporary), temporary}},
       1},
      {"leftover_of_the_host",
       [](const InstallationTree& tree) { tree.write_data("~0123456789ABCDEF.DEL", ""); },
       {{file("leftover", data_path + "~0123456789ABCDEF.DEL"),
         data_path + "~0123456789ABCDEF.DEL"}},
       1},
      {"winner_status_missing",
       [](const InstallationTree& tree) { fs::remove(tree.data() / "WINNER.DAT"); },
       {{file("winner_status_missing", data_path + "WINNER.DAT"), data_path + "WINNER.DAT"}},
       1},
      // A line that is no close's is only left out of the history.
      {"history_line",
       [](const InstallationTree& tree) {
         tree.write_data("QUIBOL.HIS",
                         history_header() +
                             "2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,3,0\r\n"
                             "the sysop's note\r\n");
       },
       {{{"history_line", "null", 3, data_path + "QUIBOL.HIS"},
         "line 3 of " + data_path + "QUIBOL.HIS"}},
       1},
      {"close_abandoned_for_a_read_only_history",
       [](const InstallationTree& tree) {
         // A header without closes is a good history, so no history_line finding comes with it.
         // What fails is adding the line of the next close.
         tree.write_data("QUIBOL.HIS", history_header());
         tree.make_data_read_only("QUIBOL.HIS");
       },
       {{file("close_abandoned", data_path + "QUIBOL.HIS"), data_path + "QUIBOL.HIS"}},
       3},
      {"refused_file_for_a_history_that_is_a_directory",
       [](const InstallationTree& tree) { fs::create_directory(tree.data() / "QUIBOL.HIS"); },
       {{file("refused_file", data_path + "QUIBOL.HIS"), data_path + "QUIBOL.HIS"}},
       3},
  };
  return cases;
}

namespace {

// The report's findings: the subject each line begins with, and its kind.
std::vector<std::pair<std::string, std::string>> findings_in_report(const std::string& report) {
  // Pairs are kept even when equal, so a finding printed twice fails the comparison.
  std::vector<std::pair<std::string, std::string>> found;
  std::istringstream lines(report);
  bool in_findings = false;
  for (std::string line; std::getline(lines, line);) {
    // Only lines between this heading and the next empty line are taken as findings; other
    // sections of the report are passed over.
    if (line.starts_with("Findings (")) {
      in_findings = true;
    } else if (line.empty()) {
      in_findings = false;
    } else if (in_findings && line != "  None: the board is in good order.") {
      // The subject ends at the first colon followed by a space, so the colon of "C:\" does not
      // cut a path short. The kind begins at the last " [", so brackets earlier in the line do no
      // harm.
      const std::size_t subject_end = line.find(": ");
      const std::size_t kind_start = line.rfind(" [");
      EXPECT_TRUE(line.starts_with("  ") && subject_end != std::string::npos &&
                  kind_start != std::string::npos && line.ends_with("]"))
          << line;
      // EXPECT_TRUE notes the failure but goes on, so a line lacking either mark is left out here
      // before npos is used to slice it.
      if (subject_end == std::string::npos || kind_start == std::string::npos)
        continue;
      // For "  QUIBOL.CFG: x [config_short]", 30 characters long, subject_end is 12 and kind_start
      // is 15. The subject is then the 10 characters from 2, and the kind the 30 - 15 - 3 = 12
      // characters from 17, without the brackets.
      found.emplace_back(line.substr(2, subject_end - 2),
                         line.substr(kind_start + 2, line.size() - kind_start - 3));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

void expect_finding_board(const FindingCase& row, const InstallationTree& tree) {
  // The same findings in two forms: keys for the check in process and the document, and pairs of
  // subject and kind for the report's lines.
  std::vector<FindingKey> keys;
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Expected& expected : row.findings) {
    keys.push_back(expected.key);
    lines.emplace_back(expected.subject, expected.key.kind);
  }
  // Each list is sorted on its own, as keys and subjects order differently. From here on, entries
  // at the same position need not belong to the same finding.
  std::sort(keys.begin(), keys.end());
  std::sort(lines.begin(), lines.end());

  // Taken before the close, and kept as the forecast that the close is measured against at the
  // end.
  const BoardCheck check = check_in_process(tree);
  EXPECT_EQ(keys_of(check), keys);
  // The status is compared twice, once as worked out from the check in process and once, below, as
  // the program's own exit status, so the two cannot drift apart.
  EXPECT_EQ(expected_status(check), row.status);
  const PipedRun report = run_check(tree);
  EXPECT_EQ(report.status, row.status) << report.err;
  // Findings belong to the report on standard output. Even a row with status 3 must leave the
  // error stream empty.
  EXPECT_EQ(report.err, "");
  EXPECT_TRUE(report.out.starts_with(verdict_line(check) + "\n\n")) << report.out;
  EXPECT_EQ(findings_in_report(report.out), lines) << report.out;
  // The heading's count must match too: the index_unreadable row, with its five findings, needs
  // "Findings (5)".
  EXPECT_NE(report.out.find("\nFindings (" + std::to_string(keys.size()) + ")\n"),
            std::string::npos)
      << report.out;
  // Read while the board is still as the fault left it, so the document must give the same
  // findings and verdict as the check in process.
  const json::Value document = check_document(tree);
  EXPECT_EQ(keys_of(document), keys);
  EXPECT_EQ(document["verdict"].string, verdict_line(check));
  // And the next close does what the check says of it.
  expect_close_as_foreseen(check, tree);
}

}  // namespace quibol
