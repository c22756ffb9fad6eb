// Every way a run ends, as an event batch sees it: the exit status, what
// standard error says (one line for a failure; a line for each player passed
// over; the close a stopped run left), and the final screen on standard
// output exactly as before: nothing of the report reaches it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/site_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/posix/closed_outputs.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;

using namespace endings;
namespace fs = std::filesystem;

const std::string help_top = "Command line switches are:";

// The report's lines with <home> and <data> standing for the tree's host
// paths of the home and the data directory.
std::string expand(std::string text, const InstallationTree& tree) {
  for (const auto& [mark, path] :
       {std::pair<std::string, std::string>{"<home>", tree.home().string()},
        {"<data>", tree.data().string()},
        {"<drive>", tree.drive().string()}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), path);
      at += path.size();
    }
  }
  return text;
}

struct EndingCase {
  const char* what;
  std::function<void(const InstallationTree&)> arrange;
  std::vector<std::string> arguments;
  std::string keys;
  int status;
  int row;  // of the message on the final screen; 0: the empty screen
  std::string message;
  std::string report;  // every line, with <home>, <data> and <drive>
  Environment environment = {};
};

const std::string lock_held =
    "cannot lock C:\\WILDCAT\\QUIBOL\\~QUIBOL.LCK (<data>/~QUIBOL.LCK): another run of QUIBOL "
    "holds it; run again when that one has ended\n";

std::vector<EndingCase> ending_cases() {
  const auto close_site = [](const InstallationTree& tree) { build(Site::period_close, tree); };
  const auto upgrade_site = [](const InstallationTree& tree) { build(Site::upgrade, tree); };
  const auto install_site = [](const InstallationTree& tree) { build(Site::install, tree); };
  return {
      // Successes say nothing.
      {"close_done", close_site, {"/R"}, "", 0, 11, "Done!", ""},
      {"list_done", close_site, {"/B"}, "", 0, 12, list_written, ""},
      {"upgrade_done", upgrade_site, {"/U"}, "N", 0, 1, "Done!", ""},
      {"install_done", install_site, {"/N"}, "Y\r\rY\rW", 0, 12, "Done!", ""},
      {"help", [](const InstallationTree&) {}, {"/?"}, "", 0, 1, help_top, ""},
      // A tail that is no switch: the help screen, status 2.
      {"no_switch",
       [](const InstallationTree&) {},
       {"/X"},
       "",
       2,
       1,
       help_top,
       "quibol: \"/X\" is no switch; the switches are /?, /R, /U, /N and /B\n"},
      {"no_tail",
       [](const InstallationTree&) {},
       {},
       "",
       2,
       1,
       help_top,
       "quibol: no switch given; the switches are /?, /R, /U, /N and /B\n"},
      // /R
      {"close_no_config",
       [](const InstallationTree&) {},
       {"/R"},
       "",
       1,
       11,
       no_config,
       "quibol /R: cannot open QUIBOL.CFG (<home>/QUIBOL.CFG): no such file; is this the "
       "Wildcat home directory?\n"},
      {"close_short_config",
       [](const InstallationTree& tree) {
         tree.write_home("QUIBOL.CFG", crlf_lines({data_directory_path, "30", "Y", "Y", "30"}));
       },
       {"/R"},
       "",
       1,
       11,
       no_config,
       "quibol /R: cannot read QUIBOL.CFG (<home>/QUIBOL.CFG): too few lines\n"},
      {"close_no_index",
       [](const InstallationTree& tree) {
         tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
       },
       {"/R"},
       "",
       1,
       11,
       after_setup,
       "quibol /R: cannot open C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX (<data>/QUIBOL.IDX): no such file; "
       "no caller has played yet?\n"},
      // Records but no index: only /U can index them again.
      {"close_records_without_index",
       [](const InstallationTree& tree) {
         build(Site::period_close, tree);
         fs::remove(tree.data() / "QUIBOL.IDX");
       },
       {"/R"},
       "",
       1,
       11,
       after_setup,
       "quibol /R: cannot open C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX (<data>/QUIBOL.IDX): no such file; "
       "the data directory holds 3 player records: run /U to rebuild it\n"},
      // A data directory the 255-character rule cuts is named whole.
      {"close_path_too_long",
       [](const InstallationTree& tree) {
         std::vector<std::string> config = current_config();
         config[0] = "C:\\" + std::string(290, 'Q') + "\\";
         tree.write_home("QUIBOL.CFG", crlf_lines(config));
       },
       {"/R"},
       "",
       1,
       11,
       after_setup,
       "quibol /R: cannot open C:\\" + std::string(290, 'Q') +
           "\\QUIBOL.IDX: path too long: DOS takes at most 255 characters\n"},
      {"close_drive_nowhere",
       close_site,
       {"/R"},
       "",
       1,
       11,
       after_setup,
       "quibol /R: cannot open C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX "
       "(/nowhere/WILDCAT/QUIBOL/QUIBOL.IDX): no such directory; QUIBOL_DRIVE_C names /nowhere, "
       "which is no directory\n",
       {{"QUIBOL_DRIVE_C", "/nowhere"}}},
      {"close_read_only_bulletin",
       [](const InstallationTree& tree) {
         build(Site::period_close, tree);
         tree.write_data("QUIBOL.BUL", "last week's\r\n");
         tree.make_data_read_only("QUIBOL.BUL");
       },
       {"/R"},
       "",
       1,
       11,
       bulletin_failed,
       "quibol /R: cannot open C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL (<data>/QUIBOL.BUL): read-only\n"},
      {"close_read_only_winner",
       [](const InstallationTree& tree) {
         build(Site::period_close, tree);
         tree.make_data_read_only("23.DAT");
       },
       {"/R"},
       "",
       1,
       11,
       award_failed,
       "quibol /R: player 23 scored but not reset: cannot open C:\\WILDCAT\\QUIBOL\\23.DAT "
       "(<data>/23.DAT): read-only\n"
       "quibol /R: cannot open C:\\WILDCAT\\QUIBOL\\23.DAT (<data>/23.DAT): read-only\n"},
      {"close_bulk_time_overflow",
       [](const InstallationTree& tree) {
         build(Site::period_close, tree);
         std::vector<std::string> config = current_config();
         config[4] = "40000";
         tree.write_home("QUIBOL.CFG", crlf_lines(config));
       },
       {"/R"},
       "",
       1,
       11,
       award_failed,
       "quibol /R: the banked time and the bulk time go beyond the 16-bit range\n"},
      // /U
      {"upgrade_no_config",
       [](const InstallationTree&) {},
       {"/U"},
       "N",
       1,
       11,
       config_missing,
       "quibol /U: cannot open QUIBOL.CFG (<home>/QUIBOL.CFG): no such file; is this the "
       "Wildcat home directory?\n"},
      {"upgrade_no_comspec",
       upgrade_site,
       {"/U"},
       "N",
       1,
       11,
       config_missing,
       "quibol /U: cannot run the command interpreter: COMSPEC is not set; point it at "
       "quibol-cmd\n",
       {{"COMSPEC", std::nullopt}}},
      {"upgrade_interpreter_missing",
       upgrade_site,
       {"/U"},
       "N",
       1,
       11,
       config_missing,
       "quibol /U: cannot run /nowhere/quibol-cmd: no such file\n",
       {{"COMSPEC", "/nowhere/quibol-cmd"}}},
      {"upgrade_no_listing",
       upgrade_site,
       {"/U"},
       "N",
       1,
       11,
       listing_missing,
       "quibol /U: cannot open C:\\WILDCAT\\QUIBOL\\QUIBOL.TMP (<data>/QUIBOL.TMP): no such "
       "file\n",
       {{"COMSPEC", "/bin/true"}}},
      {"upgrade_path_too_long",
       [](const InstallationTree& tree) {
         std::vector<std::string> config = legacy_config();
         config[0] = "C:\\WILDCAT\\" + std::string(40, 'Q') + "\\";
         tree.write_home("QUIBOL.CFG", crlf_lines(config));
       },
       {"/U"},
       "N",
       1,
       11,
       "*ERROR* QUIBOL DIR path is too long!",
       "quibol /U: the data directory C:\\WILDCAT\\" + std::string(40, 'Q') +
           "\\ makes the interpreter's commands longer than the 124 characters it takes\n"},
      // /N
      {"install_input_ended",
       install_site,
       {"/N"},
       "",
       1,
       0,
       "",
       "quibol /N: the input ended while a question waited for an answer\n"},
      {"install_config_unwritable",
       [](const InstallationTree& tree) {
         build(Site::install, tree);
         fs::create_directories(tree.home() / "QUIBOL.CFG");
       },
       {"/N"},
       "Y\r\rY\rW",
       1,
       11,
       config_unwritten,
       "quibol /N: cannot open QUIBOL.CFG (<home>/QUIBOL.CFG): is a directory\n"},
      {"install_no_home",
       install_site,
       {"/N"},
       "YC:\\NOWHERE\\\r\rN",
       1,
       11,
       "*ERROR* Could not write C:\\NOWHERE\\QUIBOL\\WINNER.DAT!",
       "quibol /N: cannot open C:\\NOWHERE\\QUIBOL\\WINNER.DAT "
       "(<drive>/NOWHERE/QUIBOL/WINNER.DAT): no such directory\n"},
      // /B
      {"list_no_config",
       [](const InstallationTree&) {},
       {"/B"},
       "",
       1,
       0,
       "",
       "quibol /B: cannot open QUIBOL.CFG (<home>/QUIBOL.CFG): no such file; is this the "
       "Wildcat home directory?\n"},
      {"list_no_index",
       [](const InstallationTree& tree) {
         tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
       },
       {"/B"},
       "",
       1,
       0,
       "",
       "quibol /B: cannot open C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX (<data>/QUIBOL.IDX): no such file; "
       "no caller has played yet?\n"},
      {"list_record_missing",
       [](const InstallationTree& tree) {
         build(Site::period_close, tree);
         fs::remove(tree.data() / "23.DAT");
       },
       {"/B"},
       "",
       1,
       0,
       "",
       "quibol /B: the list stopped at player 23: cannot open C:\\WILDCAT\\QUIBOL\\23.DAT "
       "(<data>/23.DAT): no such file\n"},
      {"list_read_only_output",
       [](const InstallationTree& tree) {
         build(Site::period_close, tree);
         tree.write_data("PLAYERS.LST", "");
         tree.make_data_read_only("PLAYERS.LST");
       },
       {"/B"},
       "",
       1,
       0,
       "",
       "quibol /B: cannot open C:\\WILDCAT\\QUIBOL\\PLAYERS.LST (<data>/PLAYERS.LST): "
       "read-only\n"},
  };
}

class Ending : public ::testing::TestWithParam<EndingCase> {};

TEST_P(Ending, HasItsStatusItsReportAndItsScreen) {
  const EndingCase& c = GetParam();
  InstallationTree tree;
  c.arrange(tree);
  Environment environment = tree.environment(QUIBOL_CMD_BINARY);
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  std::vector<std::string> argv = {QUIBOL_BINARY};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());

  const PipedRun run = run_piped(argv, tree.home().string(), environment, c.keys);

  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, expand(c.report, tree));
  if (c.message == help_top) {
    EXPECT_EQ(run.out.rfind(help_top + "\n\n/?    For this screen.\n", 0), 0u) << run.out;
  } else {
    EXPECT_EQ(run.out, plain_screen(c.row, c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, Ending, ::testing::ValuesIn(ending_cases()), case_table::test_name);

// Another close is still under way: every run that reads QUIBOL.CFG leaves it
// alone and says so.
TEST(EndingWhileLocked, EachRunNamesTheLock) {
  for (const auto& [site, ending] : std::vector<std::pair<Site, std::pair<int, std::string>>>{
           {Site::period_close, {11, after_setup}},
           {Site::upgrade, {11, config_missing}},
           {Site::players_list, {0, ""}}}) {
    SCOPED_TRACE(run_of(site).switch_text);
    InstallationTree tree;
    build(site, tree);
    const HeldLock held(tree);
    const PipedRun run = run_site(site, tree);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              expand("quibol " + std::string(run_of(site).switch_text) + ": " + lock_held, tree));
    EXPECT_EQ(run.out, plain_screen(ending.first, ending.second));
  }
}

// Every kind of record a close or an upgrade passes over is named, once,
// with why; a record the upgrade leaves alone because it is converted
// already is not.
TEST(PassedOver, EachKindOfBadRecordIsNamed) {
  struct Run {
    Site site;
    std::string report;
  };
  const std::string bad_index = "50\r\n23\r\n31\r\n..\\OUTSIDE\r\n42\r\n17\r\n";
  for (const Run& c : {
           Run{Site::period_close,
               "quibol /R: passed over player 50: cannot open C:\\WILDCAT\\QUIBOL\\50.DAT "
               "(<data>/50.DAT): no such file\n"
               "quibol /R: passed over player 23: cannot read C:\\WILDCAT\\QUIBOL\\23.DAT "
               "(<data>/23.DAT): too few lines\n"
               "quibol /R: passed over player 31: its match counters add up beyond the 16-bit "
               "range\n"
               "quibol /R: passed over line 4 of the index, \"..\\OUTSIDE\": not the name of a "
               "file of the data directory\n"
               "quibol /R: player 42 scored but not reset: cannot open "
               "C:\\WILDCAT\\QUIBOL\\42.DAT (<data>/42.DAT): read-only\n"},
           Run{Site::upgrade,
               "quibol /U: passed over player 50: cannot open C:\\WILDCAT\\QUIBOL\\50.DAT "
               "(<data>/50.DAT): no such file\n"
               "quibol /U: passed over player 23: cannot read C:\\WILDCAT\\QUIBOL\\23.DAT "
               "(<data>/23.DAT): too few lines\n"
               "quibol /U: passed over line 4 of the index, \"..\\OUTSIDE\": not the name of a "
               "file of the data directory\n"
               "quibol /U: passed over player 42: cannot open C:\\WILDCAT\\QUIBOL\\42.DAT "
               "(<data>/42.DAT): read-only\n"},
       }) {
    SCOPED_TRACE(run_of(c.site).switch_text);
    InstallationTree tree;
    build(c.site, tree);
    const bool legacy = c.site == Site::upgrade;
    std::vector<std::string> short_record = player_lines(23);
    short_record.resize(legacy ? 10 : 13);
    tree.write_data("23.DAT", crlf_lines(short_record));
    std::vector<std::string> overflowing = player_lines(31);
    overflowing[7] = "30000";
    overflowing[8] = "30000";
    tree.write_data("31.DAT", crlf_lines(legacy ? player_lines(31) : overflowing));
    tree.make_data_read_only("42.DAT");
    // 17 and 31 are in the current layout already: the upgrade keeps them.
    tree.write_data("17.DAT", crlf_lines(player_lines(17)));
    // The upgrade rebuilds its index from the listing; an old index that the
    // delete command leaves in place stands before it, as here.
    const std::string keeps_index = (tree.root() / "keeps-index").string();
    std::ofstream(keeps_index) << "#!/bin/sh\ncase \"$2\" in IF*) exit 0 ;; esac\nexec '"
                               << QUIBOL_CMD_BINARY << "' \"$@\"\n";
    ::chmod(keeps_index.c_str(), 0755);
    tree.write_data("QUIBOL.IDX", bad_index);

    const PipedRun run =
        run_piped({QUIBOL_BINARY, run_of(c.site).switch_text}, tree.home().string(),
                  tree.environment(keeps_index), run_of(c.site).keys);

    EXPECT_EQ(run.status, 0);
    std::string expected = expand(c.report, tree);
    if (legacy) {
      // After the old index come the players of the listing, 23 and 42 again.
      expected += expand(
          "quibol /U: passed over player 23: cannot read C:\\WILDCAT\\QUIBOL\\23.DAT "
          "(<data>/23.DAT): too few lines\n"
          "quibol /U: passed over player 42: cannot open C:\\WILDCAT\\QUIBOL\\42.DAT "
          "(<data>/42.DAT): read-only\n",
          tree);
    }
    EXPECT_EQ(run.err, expected);
  }
}

// Past 50 players the rest are counted, not named; an index line that can
// be no id counts as one of them, shown with its control bytes escaped.
TEST(PassedOver, AfterFiftyTheRestAreCounted) {
  InstallationTree tree;
  tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
  std::string index;
  for (int n = 1; n <= 53; ++n)
    index += (n == 25 ? std::string("10\t25") : std::to_string(1000 + n)) + "\r\n";
  tree.write_data("QUIBOL.IDX", index);

  const PipedRun run = run_piped({QUIBOL_BINARY, "/R"}, tree.home().string(), tree.environment());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, plain_screen(1, "Done!"));
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.err.substr(at, end - at));
  ASSERT_EQ(lines.size(), 51u) << run.err;
  EXPECT_EQ(lines[0].rfind("quibol /R: passed over player 1001: ", 0), 0u);
  EXPECT_EQ(lines[24],
            "quibol /R: passed over line 25 of the index, \"10\\x0925\": a control byte cannot "
            "stand in a file name");
  EXPECT_EQ(lines[49].rfind("quibol /R: passed over player 1050: ", 0), 0u);
  EXPECT_EQ(lines[50], "quibol /R: and 3 more players passed over");
}

// What a stopped run left is recovered first, and said first.
TEST(SettledClose, TheRunSaysWhatItFoundBeforeAnythingElse) {
  for (const auto& [site, line] : std::vector<std::pair<Site, std::string>>{
           {Site::committed_close,
            "quibol /B: finished a period close that a stopped run had committed\n"},
           {Site::staged_close,
            "quibol /B: took away a period close that a stopped run had not committed\n"}}) {
    InstallationTree tree;
    build(site, tree);
    tree.write_data("QUIBOL.IDX", "17\r\n23\r\n42\r\n50\r\n");
    const PipedRun run = run_piped({QUIBOL_BINARY, "/B"}, tree.home().string(), tree.environment());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(line + "quibol /B: the list stopped at player 50: ", 0), 0u) << run.err;
  }
}

// A run that clears up after a stopped one clears the home too: a stopped
// /N or /U leaves its replacement of QUIBOL.CFG there, and the Windows host
// its spare names.
TEST(SettledClose, TheHomeLosesTheProgramsLeftoversAndNothingElse) {
  InstallationTree tree;
  build(Site::staged_close, tree);
  const std::vector<std::string> leftovers = {"~QUIBOL-0123456789ABCDEF.$$$", "~QUIBOL7.$$$",
                                              "~FEDCBA9876543210.DEL"};
  for (const std::string& name : leftovers)
    tree.write_home(name, "half a configuration\r\n");
  tree.write_home("~SYSOP.TXT", "the sysop's own\r\n");
  const PipedRun run = run_piped({QUIBOL_BINARY, "/B"}, tree.home().string(), tree.environment());
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& name : leftovers)
    EXPECT_FALSE(fs::exists(tree.home() / name)) << name;
  EXPECT_TRUE(fs::exists(tree.home() / "~SYSOP.TXT"));
  EXPECT_TRUE(fs::exists(tree.home() / "QUIBOL.CFG"));
}

// A reader that has gone before the program writes (quibol /R | true, a log
// reader that stopped) loses the final screen and the report, nothing else:
// the operation is done as it would have been, with the same status.
struct GoneReaderCase {
  const char* what;
  Site site;
  ClosedOutputs closed;
  std::function<void(const InstallationTree&)> arrange;  // after the site is built
  int status;
  std::function<void(const InstallationTree&)> expect_done;
};

void expect_closed(const InstallationTree& tree) {
  EXPECT_EQ(tree.read_data("23.DAT"), crlf_lines(reset_player_lines(23, bulk_time)));
  EXPECT_EQ(tree.read_data("17.DAT"), crlf_lines(reset_player_lines(17)));
  EXPECT_TRUE(tree.has_data("QUIBOL.BUL"));
}

std::vector<GoneReaderCase> gone_reader_cases() {
  const auto nothing = [](const InstallationTree&) {};
  return {
      {"close", Site::period_close, ClosedOutputs::output, nothing, 0,
       [](const InstallationTree& tree) {
         expect_closed(tree);
         EXPECT_EQ(tree.read_data("42.DAT"), crlf_lines(reset_player_lines(42)));
       }},
      {"close_with_a_report", Site::period_close, ClosedOutputs::output_and_error,
       [](const InstallationTree& tree) { tree.make_data_read_only("42.DAT"); }, 0, expect_closed},
      {"close_that_failed", Site::period_close, ClosedOutputs::output_and_error,
       [](const InstallationTree& tree) { tree.make_data_read_only("23.DAT"); }, 1, nothing},
      {"list", Site::players_list, ClosedOutputs::output, nothing, 0,
       [](const InstallationTree& tree) {
         EXPECT_NE(tree.read_data("PLAYERS.LST").find("Player 42"), std::string::npos);
       }},
      {"upgrade", Site::upgrade, ClosedOutputs::output_and_error, nothing, 0,
       [](const InstallationTree& tree) {
         for (int seed : player_seeds)
           EXPECT_EQ(tree.read_data(record_name(seed)),
                     crlf_lines(legacy_player_lines(seed)) + "0\r\n0\r\n");
       }},
  };
}

class GoneReader : public ::testing::TestWithParam<GoneReaderCase> {};

TEST_P(GoneReader, ChangesNothingOfTheOperationOrItsStatus) {
  const GoneReaderCase& c = GetParam();
  InstallationTree tree;
  build(c.site, tree);
  c.arrange(tree);

  const PipedRun run = run_with_closed_outputs(
      c.closed, {QUIBOL_BINARY, run_of(c.site).switch_text}, tree.home().string(),
      tree.environment(QUIBOL_CMD_BINARY), run_of(c.site).keys);

  EXPECT_EQ(run.status, c.status) << run.err;
  c.expect_done(tree);
  for (const std::string& name : tree.data_names())
    EXPECT_FALSE(is_leftover_name(name)) << name << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(Runs, GoneReader, ::testing::ValuesIn(gone_reader_cases()),
                         case_table::test_name);

// On the sysop's own terminal the lines stand under the screen, which stays
// in view as it was.
TEST(ReportOnTheTerminal, StandsUnderTheScreen) {
  InstallationTree tree;
  const PtyTerminal::ErrorOutput on_terminal = PtyTerminal::ErrorOutput::on_terminal;
  PtyTerminal term({QUIBOL_BINARY, "/R"}, tree.home().string(), tree.environment(), TerminalSize{},
                   on_terminal);
  EXPECT_EQ(term.wait_exit(), 1);
  EXPECT_EQ(term.row_text(11), no_config);
  EXPECT_EQ(term.row_text(12).rfind("quibol /R: cannot open QUIBOL.CFG (", 0), 0u)
      << term.screen_text();
  for (int row = 1; row <= 10; ++row)
    EXPECT_EQ(term.row_text(row), "") << row;
}

}  // namespace
}  // namespace quibol
