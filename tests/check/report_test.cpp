// quibol-check as the sysop runs it: its verdict and exit status for a
// board in good order, for one with findings (the demo board) and for one
// it cannot check; its command line, --help, /? and --version; how many
// players its standings show and in what order, in words that fit their
// number; the configuration's values as the runs take them; the files of
// player findings in the document; and the board's text by its glyphs of
// code page 437.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "base/error.h"
#include "check/check_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/crlf.h"

namespace quibol {
namespace {

using case_table::PrintTo;
namespace fs = std::filesystem;

TEST(CheckStatus, IsZeroForABoardInGoodOrder) {
  InstallationTree tree;
  lay_out_healthy(tree);
  EXPECT_EQ(keys_of(check_in_process(tree)), std::vector<FindingKey>());
  const PipedRun report = run_check(tree);
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.err, "");
  const std::string verdict =
      "The next /R closes the period: player 23, Player 23, wins with a score of 5, and the "
      "award takes his Banked Time from 33 to 63.";
  EXPECT_TRUE(report.out.starts_with(verdict + "\n\n")) << report.out;
  EXPECT_NE(report.out.find("\nFindings (0)\n  None: the board is in good order.\n"),
            std::string::npos)
      << report.out;
  const PipedRun document = run_check(tree, {"--json"});
  EXPECT_EQ(document.status, 0) << document.err;
  const json::Value parsed = json::parse(document.out);
  EXPECT_EQ(parsed["verdict"].string, verdict);
  EXPECT_EQ(parsed["status"].number, 0);
  EXPECT_EQ(parsed["findings"].type, json::Value::Type::array);
  EXPECT_TRUE(parsed["findings"].items.empty());
  EXPECT_TRUE(parsed["standings"]["closes_period"].boolean);
}

// A finding about a player names his record in the document, by its DOS
// path and its host path, as a finding about a file does.
TEST(CheckDocument, NamesThePlayersRecord) {
  InstallationTree tree;
  lay_out_healthy(tree);
  tree.write_data("QUIBOL.IDX", crlf_lines({"17", "23", "42", "88"}));
  const json::Value document = check_document(tree);
  ASSERT_EQ(document["findings"].items.size(), 1u);
  const json::Value& finding = document["findings"].items[0];
  EXPECT_EQ(finding["kind"].string, "no_record");
  EXPECT_EQ(finding["file"].string, std::string(data_directory_path) + "88.DAT");
  EXPECT_EQ(finding["host"].string, (tree.data() / "88.DAT").string());
  EXPECT_FALSE(finding["stops_close"].boolean);
}

// The bundled demo board has a record of version 1.4 and an id whose
// record the sysop deleted; its winner is Ray, and of the two players tied
// second the one listed first ranks first.
TEST(CheckStatus, IsOneForTheDemoBoard) {
  InstallationTree tree;
  const fs::path demo = QUIBOL_DEMO_BOARD;
  fs::copy_file(demo / "WILDCAT" / "QUIBOL.CFG", tree.home() / "QUIBOL.CFG");
  fs::copy(demo / "WILDCAT" / "QUIBOL", tree.data(), fs::copy_options::recursive);

  const BoardCheck check = check_in_process(tree);
  const std::vector<FindingKey> findings = {{"needs_upgrade", "64", 11, "null"},
                                            {"no_record", "88", 12, "null"}};
  EXPECT_EQ(keys_of(check), findings);
  const PipedRun report = run_check(tree);
  EXPECT_EQ(report.status, 1) << report.err;
  EXPECT_TRUE(report.out.starts_with("The next /R closes the period: player 5, Ray Castellano,"))
      << report.out;
  const json::Value document = check_document(tree);
  EXPECT_EQ(keys_of(document), findings);
  EXPECT_EQ(winner_of(document), (WinnerKey{"5", "Ray Castellano", 18, "44"}));
  EXPECT_EQ(document["standings"]["ranked"].number, 11);
  const std::vector<StandingKey> standings = standings_of(document);
  ASSERT_EQ(standings.size(), 11u);
  EXPECT_EQ(standings[1], (StandingKey{2, "7", "Judy Pfeiffer", 12, "30"}));
  EXPECT_EQ(standings[2], (StandingKey{3, "12", "Tom Nguyen", 12, "8"}));

  expect_close_as_foreseen(check, tree);
}

// A board the check must give up on, with the start and the end its one line of error must have.
// What stands between them is not compared, since it depends on where the tree lies on the host.
struct UnlookedCase {
  const char* what;
  std::function<void(const InstallationTree&)> lay_out;
  std::string reason_begins;
  std::string reason_ends;
};

const std::vector<UnlookedCase> unlooked_cases = {
    {"no_QUIBOL_CFG", [](const InstallationTree& tree) { build(Site::install, tree); },
     "quibol-check: cannot open QUIBOL.CFG (", "; is this the Wildcat home directory?\n"},
    {"no_data_directory",
     [](const InstallationTree& tree) {
       // Everything else is laid out in good order first, so the data directory named in the first
       // line of QUIBOL.CFG is the only thing that can end the check.
       lay_out_healthy(tree);
       std::vector<std::string> config = current_config();
       config[0] = "C:\\NOWHERE\\";
       tree.write_home("QUIBOL.CFG", crlf_lines(config));
     },
     "quibol-check: cannot look at C:\\NOWHERE\\ (", "): no such directory\n"},
};

class UnlookedBoard : public ::testing::TestWithParam<UnlookedCase> {};

TEST_P(UnlookedBoard, EndsWithThreeAndTheReasonOnStandardError) {
  const UnlookedCase& row = GetParam();
  InstallationTree tree;
  row.lay_out(tree);
  EXPECT_THROW(check_in_process(tree), Error);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"--json"}, {"--due"}, {"--bulletin"}}) {
    const PipedRun run = run_check(tree, arguments);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(row.reason_begins, 0), 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with(row.reason_ends)) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, UnlookedBoard, ::testing::ValuesIn(unlooked_cases),
                         case_table::test_name);

// A wrong command line is refused before the board is looked at: with 2 and
// one line that tells why and the usage, whatever the board.
struct CommandLineCase {
  const char* what;
  std::vector<std::string> arguments;
  // Either 0 or 2 in this table; 1 is kept for what a look at the board brings, be it findings or
  // a failure.
  int status;
  std::string out_begins;  // empty: nothing on standard output
  std::string refusal;     // what standard error says before the usage
};

const std::string usage = "Usage: quibol-check [--json] [--all | --top N] [--history N]";

const std::vector<CommandLineCase> command_line_cases = {
    {"help", {"--help"}, 0, usage + "\n", ""},
    {"dos_help", {"/?"}, 0, usage + "\n", ""},
    {"help_before_version", {"--version", "--help"}, 0, usage + "\n", ""},
    {"version", {"--version"}, 0, "quibol-check " QUIBOL_VERSION "\n", ""},
    {"top_without_a_number", {"--top"}, 2, "", "--top needs a number of players"},
    {"top_0", {"--top", "0"}, 2, "", "--top needs a number of players from 1"},
    {"top_of_no_number", {"--top", "x"}, 2, "", "--top needs a number of players from 1"},
    {"top_of_10_digits", {"--top", "1234567890"}, 2, "", "--top needs a number of players from 1"},
    {"top_equals_0", {"--top=0"}, 2, "", "--top needs a number of players from 1"},
    {"top_and_all", {"--top", "3", "--all"}, 2, "", "--all and --top exclude each other"},
    {"unknown_option", {"--bogus"}, 2, "", "unknown option --bogus"},
    {"an_argument", {"QUIBOL.CFG"}, 2, "", "no argument is taken: QUIBOL.CFG"},
    {"an_argument_after_version", {"--version", "x"}, 2, "", "no argument is taken: x"},
    {"history_without_a_number", {"--history"}, 2, "", "--history needs a number of closes"},
    {"history_0", {"--history=0"}, 2, "", "--history needs a number of closes from 1"},
    {"due_with_json", {"--due", "--json"}, 2, "", "--due takes no other option"},
    {"due_with_top", {"--top", "3", "--due"}, 2, "", "--due takes no other option"},
    {"bulletin_with_history",
     {"--bulletin", "--history", "2"},
     2,
     "",
     "--bulletin takes no other option"},
    {"bulletin_with_all", {"--all", "--bulletin"}, 2, "", "--bulletin takes no other option"},
    {"due_and_bulletin", {"--due", "--bulletin"}, 2, "", "--due and --bulletin exclude each other"},
    {"due_twice", {"--due", "--due"}, 0, "A close is due: QUIBOL.HIS holds no close yet.\n", ""},
    {"history_with_json", {"--history", "2", "--json", "--top=1"}, 0, "{\n", ""},
};

class CheckCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CheckCommandLine, FollowsTheHostsConventions) {
  const CommandLineCase& row = GetParam();
  InstallationTree tree;
  lay_out_healthy(tree);
  const PipedRun run = run_check(tree, row.arguments);
  EXPECT_EQ(run.status, row.status) << run.err;
  // The empty case needs its own branch, because every text begins with the empty string and the
  // prefix check below would accept whatever was printed.
  if (row.out_begins.empty()) {
    EXPECT_EQ(run.out, "");
  } else {
    EXPECT_EQ(run.out.rfind(row.out_begins, 0), 0u) << run.out;
  }
  if (row.refusal.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    // Compared whole, not by its beginning, so a second line or a different wording of the refusal
    // fails.
    EXPECT_EQ(run.err, "quibol-check: " + row.refusal + " (" + usage + ")\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, CheckCommandLine, ::testing::ValuesIn(command_line_cases),
                         case_table::test_name);

// The help says what the program does and what its exit status means; /?
// is the same help.
TEST(CheckHelp, TellsTheExitStatus) {
  InstallationTree tree;
  const PipedRun help = run_check(tree, {"--help"});
  EXPECT_NE(
      help.out.find(
          "Exit status: 0 for no finding, 1 for findings when the next /R still closes the\n"
          "period, 3 when it would not or the board cannot be checked, 2 for a wrong command\n"
          "line. With --due: 0 when a close is due, 1 when it is not, 3 as above."),
      std::string::npos)
      << help.out;
  for (const char* option : {"--due", "--bulletin", "--history N"})
    EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option;
  EXPECT_NE(help.out.find("never takes the lock of a close"), std::string::npos) << help.out;
  EXPECT_EQ(run_check(tree, {"/?"}).out, help.out);
}

// Fourteen players in the index's order, 1 to 14, whose scores tie at 9, 7
// and 3, one of them negative.
const std::vector<int> ranked_scores = {5, 9, 7, 9, 3, 7, 7, 0, -2, 9, 1, 3, 12, 7};
// By score, ties in the index's order.
const std::vector<std::string> ranked_ids = {"13", "2", "4", "10", "3",  "6", "7",
                                             "14", "1", "5", "12", "11", "8", "9"};

void lay_out_ranked(const InstallationTree& tree) {
  tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
  std::vector<std::string> index;
  for (std::size_t n = 0; n < ranked_scores.size(); ++n) {
    const std::string id = std::to_string(n + 1);
    std::vector<std::string> record = player_lines(static_cast<int>(n + 1));
    std::fill(record.begin() + 7, record.begin() + 13, "0");
    record[7] = std::to_string(ranked_scores[n]);
    tree.write_data(id + ".DAT", crlf_lines(record));
    index.push_back(id);
  }
  tree.write_data("QUIBOL.IDX", crlf_lines(index));
}

// The arguments and the scope must ask for the same cut, one for the program and one for the call
// in process, as both are compared with the same ids.
struct StandingsCase {
  const char* what;
  std::vector<std::string> arguments;
  CheckScope scope;
  std::size_t shown;
  std::string heading;
};

const std::vector<StandingsCase> standings_cases = {
    {"the_first_10", {}, {}, 10, "the first 10 of 14 players"},
    {"top_3_cut_in_a_tie", {"--top", "3"}, {3, false}, 3, "the first 3 of 14 players"},
    {"top_equals_11", {"--top=11"}, {11, false}, 11, "the first 11 of 14 players"},
    {"top_beyond_all", {"--top", "20"}, {20, false}, 14, "all 14 players"},
    {"top_equals_all", {"--top", "14"}, {14, false}, 14, "all 14 players"},
    {"all", {"--all"}, {0, true}, 14, "all 14 players"},
};

// The ids of the report's standings in their order; their ranks must
// count from 1.
std::vector<std::string> ids_in_report(const std::string& report) {
  std::vector<std::string> ids;
  std::istringstream lines(report);
  bool in_table = false;
  long rank = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  rank  id ")) {
      // The heading line only switches the table on; rows are read from the next line until an
      // empty line or the winner's line ends it.
      in_table = true;
    } else if (line.empty() || line.starts_with("  Winner") || line.starts_with("  No winner")) {
      in_table = false;
    } else if (in_table) {
      std::istringstream row(line);
      long shown_rank = 0;
      std::string id;
      row >> shown_rank >> id;
      // A line without a number leaves the shown rank at 0 and fails here, as the count starts at
      // 1. An assertion that returns early cannot be used in a function that returns a value.
      EXPECT_EQ(shown_rank, ++rank) << line;
      ids.push_back(id);
    }
  }
  return ids;
}

class Standings : public ::testing::TestWithParam<StandingsCase> {};

TEST_P(Standings, ShowTheFirstPlayersTiesInIndexOrder) {
  const StandingsCase& row = GetParam();
  InstallationTree tree;
  lay_out_ranked(tree);
  // The count shown must not exceed the 14 ids, or the range would run past the end of the list.
  const std::vector<std::string> expected(ranked_ids.begin(),
                                          ranked_ids.begin() + static_cast<long>(row.shown));

  const BoardCheck check = check_in_process(tree, row.scope);
  std::vector<std::string> in_process;
  for (const StandingKey& standing : standings_of(check))
    in_process.push_back(standing.id);
  EXPECT_EQ(in_process, expected);
  // The cut limits what is shown, not what is ranked, so this stays 14 in every row.
  EXPECT_EQ(check.ranked, 14);

  const PipedRun report = run_check(tree, row.arguments);
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("\nStandings (" + row.heading + " the next /R scores)\n"),
            std::string::npos)
      << report.out;
  EXPECT_EQ(ids_in_report(report.out), expected) << report.out;
  EXPECT_NE(report.out.find("  Winner: player 13, Player 13, with a score of 12;"),
            std::string::npos)
      << report.out;

  std::vector<std::string> with_json = row.arguments;
  // Goes in front so that --top and its number stay next to each other.
  with_json.insert(with_json.begin(), "--json");
  const json::Value document = json::parse(run_check(tree, with_json).out);
  std::vector<std::string> in_document;
  long rank = 0;
  for (const StandingKey& standing : standings_of(document)) {
    EXPECT_EQ(standing.rank, ++rank);
    in_document.push_back(standing.id);
  }
  EXPECT_EQ(in_document, expected);
  EXPECT_EQ(document["standings"]["ranked"].number, 14);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Standings, ::testing::ValuesIn(standings_cases),
                         case_table::test_name);

// The report's words fit what they count and what the runs make of the
// values: one player is no "players", a record of one line is no "lines",
// a time bank of "Y" is no number of minutes, and a bulk time /R awards is
// not "not used" because line 4 says N. Advice to run /U says first what
// /U changes.
struct WordsCase {
  const char* what;
  std::function<void(const InstallationTree&)> fault;  // of the healthy board
  std::string words;
};

void set_config_line(const InstallationTree& tree, std::size_t line, const std::string& value) {
  std::vector<std::string> config = current_config();
  config[line - 1] = value;
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
}

const std::vector<WordsCase> words_cases = {
    {"no_player", [](const InstallationTree& tree) { tree.write_data("QUIBOL.IDX", ""); },
     "\nStandings (no player the next /R scores)\n"},
    {"one_player", [](const InstallationTree& tree) { tree.write_data("QUIBOL.IDX", "23\r\n"); },
     "\nStandings (the one player the next /R scores)\n"},
    {"a_record_of_one_line",
     [](const InstallationTree& tree) { tree.write_data("42.DAT", "Player 42\r\n"); },
     "its record has 1 line, too few: /R passes it over"},
    {"a_time_bank_of_no_number",
     [](const InstallationTree& tree) { set_config_line(tree, 2, "Y"); },
     "  time bank       \"Y\", which the runs take for 0 minutes, on\n"},
    {"a_bulk_time_line_4_turns_off",
     [](const InstallationTree& tree) { set_config_line(tree, 4, "N"); },
     "  bulk time       30 minutes to the winner (line 4 says N, but /R awards line 5 whatever "
     "line 4 says)\n"},
    {"an_advice_to_run_upgrade",
     [](const InstallationTree& tree) {
       tree.write_data("42.DAT", crlf_lines(legacy_player_lines(42)));
     },
     "Convert it: quibol /U asks its questions again and rewrites QUIBOL.CFG with the answers, "
     "rebuilds the index from the records the data directory holds, and resets WINNER.DAT; "},
};

class ReportWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ReportWords, FitWhatTheyTell) {
  const WordsCase& row = GetParam();
  InstallationTree tree;
  lay_out_healthy(tree);
  row.fault(tree);
  const PipedRun report = run_check(tree);
  EXPECT_NE(report.out.find(row.words), std::string::npos) << report.out;
  expect_close_as_foreseen(check_in_process(tree), tree);
}

INSTANTIATE_TEST_SUITE_P(Boards, ReportWords, ::testing::ValuesIn(words_cases),
                         case_table::test_name);

// The board's bytes of code page 437 are shown by their glyphs: 0x8E as Ä,
// byte 1 as ☺ and byte 2 as ☻, in a name, an alias and the DOS name of the
// data directory, in the report and in the document alike; and the host's
// path of that directory by its characters, in a reason too.
TEST(CheckReport, ShowsTheBoardsTextByItsGlyphs) {
  InstallationTree tree;
  lay_out_healthy(tree);
  // Player 23 wins the healthy board, so the changed name has to come out both in the standings
  // and in the winner's line.
  std::vector<std::string> winner = player_lines(23);
  winner[0] = "\x8Erger\x01";
  winner[1] = "\x01\x02";
  tree.write_data("23.DAT", crlf_lines(winner));
  // Passed over with a reason that names its paths.
  fs::remove(tree.data() / "42.DAT");
  // A directory in place of the record cannot be opened as a file, which brings a finding whose
  // reason names both the DOS path and the host's.
  fs::create_directory(tree.data() / "42.DAT");
  const fs::path data = tree.drive() / "WILDCAT" / fs::path(u8"Q\u00C4");
  // Done after the records are written, since the tree's own data path still names the old
  // directory, which is gone from here on.
  fs::rename(tree.data(), data);
  std::vector<std::string> config = current_config();
  config[0] = "C:\\WILDCAT\\Q\x8E\\";
  tree.write_home("QUIBOL.CFG", crlf_lines(config));

  const std::string name = "\u00C4rger\u263A";
  const PipedRun report = run_check(tree);
  EXPECT_EQ(report.status, 1) << report.err;
  // The helper returns valid UTF-8 unchanged, so equality means there was nothing to escape.
  EXPECT_EQ(escaped_unless_utf8(report.out), report.out) << "not UTF-8:\n" << report.out;
  EXPECT_NE(report.out.find("  data directory  C:\\WILDCAT\\Q\u00C4\\ ("), std::string::npos)
      << report.out;
  EXPECT_TRUE(report.out.find("Q\u00C4/)\n") != std::string::npos ||
              report.out.find("Q\u00C4\\)\n") != std::string::npos)
      << report.out;
  // The name is padded by glyphs, not bytes: its 6 glyphs and 16 spaces fill 22 places, while in
  // UTF-8 it takes 9 bytes.
  EXPECT_NE(report.out.find("     1  23        " + name + std::string(16, ' ') + "\u263A\u263B"),
            std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find("  Winner: player 23, " + name + ", with a score of 5;"),
            std::string::npos)
      << report.out;
  const std::string reason = "cannot open C:\\WILDCAT\\Q\u00C4\\42.DAT (";
  EXPECT_NE(report.out.find(reason), std::string::npos) << report.out;
  // The separator is the host's own, so either form is accepted.
  EXPECT_TRUE(report.out.find("Q\u00C4/42.DAT)") != std::string::npos ||
              report.out.find("Q\u00C4\\42.DAT)") != std::string::npos)
      << report.out;

  const json::Value document = check_document(tree);
  EXPECT_EQ(document["configuration"]["data_directory"]["dos"].string, "C:\\WILDCAT\\Q\u00C4\\");
  const std::string host = document["configuration"]["data_directory"]["host"].string;
  EXPECT_TRUE(host.ends_with("Q\u00C4/") || host.ends_with("Q\u00C4\\")) << host;
  ASSERT_FALSE(document["standings"]["shown"].items.empty());
  const json::Value& first = document["standings"]["shown"].items[0];
  EXPECT_EQ(first["name"].string, name);
  EXPECT_EQ(first["alias"].string, "\u263A\u263B");
  EXPECT_EQ(document["standings"]["winner"]["name"].string, name);
  // Only player 42's record counts as a finding; bytes outside ASCII in a name, an alias or a path
  // are none.
  ASSERT_EQ(document["findings"].items.size(), 1u);
  EXPECT_EQ(document["findings"].items[0]["reason"].string.rfind(reason, 0), 0u);
}

}  // namespace
}  // namespace quibol
