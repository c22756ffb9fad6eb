// The upgrade as the sysop runs it: the built quibol with COMSPEC naming the
// built quibol-cmd, in a pseudo-terminal or with piped keys.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_table.h"
#include "support/posix/pty_terminal.h"
#include "upgrade/installation.h"

namespace quibol {
namespace {

using case_table::PrintTo;

constexpr int black = 0;
constexpr int blue = 1;
constexpr int light_grey = 7;
constexpr int light_cyan = 11;
constexpr int yellow = 14;
constexpr int white = 15;

// The terminal's palette index of a PC colour.
int ansi(int pc_colour) {
  // The two palettes swap the bits of red and blue, so the low three bits go through the table and
  // the bright bit is added back as 8. Yellow, 14, has low bits 6, which map to 3, and gives 11.
  constexpr int of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pc_colour >= 8 ? 8 : 0) + of_pc[pc_colour & 7];
}

// Checks one cell for each char of the text, so the text must be plain ASCII and must fit in the
// row. Trailing spaces count too: their colours are compared like those of letters.
void expect_cells(const PtyTerminal& term, int row, int column, const std::string& text,
                  int foreground, int background) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    const TerminalCell cell = term.cell(row, at);
    SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(at));
    // A cell whose ch is 0 is taken as a space, so a blank matches whether or not the program
    // wrote one there.
    EXPECT_EQ(cell.ch == 0 ? U' ' : cell.ch, static_cast<char32_t>(text[i]));
    EXPECT_EQ(cell.foreground, ansi(foreground));
    EXPECT_EQ(cell.background, ansi(background));
  }
}

// A listed row is skipped, not checked, so the caller has to test its text separately. The other
// rows up to 25 must be empty, which shows that the previous screen was cleared.
void expect_only_rows(const PtyTerminal& term, const std::vector<int>& rows_in_use) {
  for (int row = 1; row <= 25; ++row) {
    if (std::find(rows_in_use.begin(), rows_in_use.end(), row) != rows_in_use.end())
      continue;
    EXPECT_EQ(term.row_text(row), "") << "row " << row << "\n" << term.screen_text();
  }
}

// What the plain output shows for an ending at row 11.
std::string message_screen(const std::string& message) {
  return std::string(10, '\n') + message + "\n";
}

// GoogleTest builds a new fixture for each test, so each run starts from its own tree and no test
// sees files that another one changed.
class UpgradeRunTest : public ::testing::Test {
 protected:
  // The default is the built interpreter. Passing std::nullopt gives a run in which COMSPEC is not
  // set, and a path puts another program in its place.
  Environment environment(
      const std::optional<std::string>& comspec = std::string(QUIBOL_CMD_BINARY)) const {
    return {{"QUIBOL_DRIVE_C", site.drive()}, {"COMSPEC", comspec}};
  }
  // Starts in the Wildcat home, where the configuration file lies. The keys are handed over whole,
  // so they must hold the answers in the order of the questions.
  PipedRun upgrade(const std::string& keys, const Environment& settings) const {
    return run_piped({QUIBOL_BINARY, "/U"}, site.home(), settings, keys);
  }
  PipedRun upgrade(const std::string& keys) const { return upgrade(keys, environment()); }

  // Records 17 and 123, a subdirectory and a file whose names begin with
  // digits, and an index and winner-status file from the old version.
  void make_version_14_site() const {
    site.write_old_config();
    site.write_record("17", legacy_record("Seventeen"));
    site.write_record("123", legacy_record("One Two Three"));
    // This name starts with 0, and expect_upgraded_site wants it absent from the index and its
    // record still in the old layout, unlike 17 and 123.
    site.write_record("0ZERO", legacy_record("Zero"));
    site.tree.make_directory(Installation::data("9SUB"));
    // Players 5 and 99 have no record here, so a line that survived from this old index would show
    // up in the comparison of the new one.
    site.tree.write(Installation::data("QUIBOL.IDX"), crlf_lines({"5", "99", "17"}));
    site.tree.write(Installation::data("WINNER.DAT"), crlf_lines({"17", "250", "W"}));
  }

  // Compares the whole result of an upgrade of make_version_14_site, so a test that calls this
  // must have set up that site first. The answers affect the configuration alone, which is why it
  // is the one parameter.
  void expect_upgraded_site(const std::string& config) const {
    EXPECT_EQ(site.config(), config);
    // The subdirectory comes first, and 123 stands before 17 because the names are in text order,
    // not in the order of their numbers.
    EXPECT_EQ(site.tree.read(Installation::data("QUIBOL.IDX")), crlf_lines({"9SUB", "123", "17"}));
    EXPECT_EQ(site.tree.read(Installation::data("WINNER.DAT")),
              crlf_lines({"NO WINNER", "0", "X"}));
    EXPECT_EQ(site.record("17"), crlf_lines(upgraded_record(legacy_record("Seventeen"))));
    EXPECT_EQ(site.record("123"), crlf_lines(upgraded_record(legacy_record("One Two Three"))));
    EXPECT_EQ(site.record("0ZERO"), crlf_lines(legacy_record("Zero")));
    // The full list of names also proves that the listing file QUIBOL.TMP is gone at the end of
    // the run.
    EXPECT_EQ(site.tree.names("WILDCAT/QUIBOL"),
              (std::vector<std::string>{"0ZERO.DAT", "123.DAT", "17.DAT", "9SUB", "QUIBOL.IDX",
                                        "WINNER.DAT"}));
    EXPECT_EQ(site.tree.names("WILDCAT/QUIBOL/9SUB"), std::vector<std::string>{});
  }

  Installation site;
};

// The subdirectory 9SUB is listed like a player; it has no record, so it is
// passed over, and said so on standard error.
const std::string sub_passed_over =
    "quibol /U: passed over player 9SUB: cannot open C:\\WILDCAT\\QUIBOL\\9SUB.DAT (";

TEST_F(UpgradeRunTest, UpgradesAVersion14InstallationInTheTerminal) {
  make_version_14_site();
  PtyTerminal term({QUIBOL_BINARY, "/U"}, site.home(), environment(), TerminalSize{},
                   PtyTerminal::ErrorOutput::apart);
  // Before raw mode the terminal itself would echo a key and hold it back until a line end, so the
  // test waits for the mode before it sends anything.
  ASSERT_TRUE(term.wait_for_raw_mode());

  const std::string question = "Do you want to use this option? ";
  ASSERT_TRUE(term.wait_for_text(10, 1, question + "[Y\\N]")) << term.screen_text();
  const std::string hot_keys = "* HOT KEYS are used for [Y/N] answers *";
  expect_cells(term, 6, 20, hot_keys, yellow, blue);
  // The banner has 39 characters and fills columns 20 to 58. The cells at 19 and 59 must be black,
  // so the blue background may not spill over on either side.
  expect_cells(term, 6, 19, " ", light_grey, black);
  expect_cells(term, 6, 20 + static_cast<int>(hot_keys.size()), " ", light_grey, black);
  expect_cells(term, 8, 1, "Sysop, ", white, black);
  expect_cells(term, 8, 8, "Version 1.9+ allows you to give added time to a Weekly/Monthly",
               light_cyan, black);
  expect_cells(term, 9, 1, "Winner. You may choose not to use this option by entering N below.",
               light_cyan, black);
  expect_cells(term, 10, 1, question, yellow, black);
  // The question takes 32 columns with its trailing space, so the choices start at 33. They take
  // six more, which puts the echoed key at column 39.
  expect_cells(term, 10, 33, "[Y\\N] ", white, black);
  expect_only_rows(term, {6, 8, 9, 10});

  term.send("y");
  const std::string extra_time = "How much Extra time do you want the Winner to Win? Default ";
  ASSERT_TRUE(term.wait_for_text(12, 1, extra_time + "[30] ?")) << term.screen_text();
  // The key stands right after the prompt, and an empty line follows.
  expect_cells(term, 10, 39, "Y", white, black);
  EXPECT_EQ(term.row_text(11), "");
  expect_cells(term, 12, 1, extra_time, yellow, black);
  expect_cells(term, 12, 60, "[30] ? ", white, black);
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor_row(), 12);
  // The question fills columns 1 to 59 and the prompt, with its last space, 60 to 66. The cursor
  // then waits at 67 for the typed number.
  EXPECT_EQ(term.cursor_column(), 67);

  // This answer is a line and needs the carriage return, while the Y/N and W/M questions take a
  // single key.
  term.send("45\r");
  const std::string period = "Will you be running a Weekly or Monthly game? ";
  ASSERT_TRUE(term.wait_for_text(8, 1, period + "[W/M]")) << term.screen_text();
  expect_cells(term, 8, 1, period, yellow, black);
  expect_cells(term, 8, 47, "[W/M] ", white, black);
  expect_only_rows(term, {8});

  term.send("m");
  ASSERT_TRUE(term.wait_for_text(1, 1, "Done!")) << term.screen_text();
  EXPECT_EQ(term.wait_exit(), 0);
  // Calling rfind with position 0 tests for a prefix. The comparison stops at the open parenthesis
  // because the text behind it, the cause of the failed open, is not fixed here.
  EXPECT_EQ(term.error_output().rfind(sub_passed_over, 0), 0u) << term.error_output();
  EXPECT_EQ(term.row_text(1), "Done!");
  expect_cells(term, 1, 1, "Done!", light_grey, black);
  expect_only_rows(term, {1});
  expect_upgraded_site(upgraded_config("Y", "45", "M"));
}

TEST_F(UpgradeRunTest, AnswerNInTheTerminalGoesStraightToTheIndex) {
  make_version_14_site();
  PtyTerminal term({QUIBOL_BINARY, "/U"}, site.home(), environment(), TerminalSize{},
                   PtyTerminal::ErrorOutput::apart);
  ASSERT_TRUE(term.wait_for_raw_mode());
  ASSERT_TRUE(term.wait_for_text(10, 1, "Do you want to use this option? [Y\\N]"))
      << term.screen_text();

  term.send("n");
  // The listing's pause holds the first progress screen in view.
  const std::string building = "Building Index! Please Wait... ";
  ASSERT_TRUE(term.wait_for_text(11, 1, building)) << term.screen_text();
  expect_cells(term, 11, 1, building, light_cyan, black);
  expect_only_rows(term, {11});

  ASSERT_TRUE(term.wait_for_text(1, 1, "Done!")) << term.screen_text();
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_EQ(term.error_output().rfind(sub_passed_over, 0), 0u) << term.error_output();
  EXPECT_EQ(term.row_text(1), "Done!");
  expect_only_rows(term, {1});
  // The raw output keeps text that was cleared from the screen since, so a question shown for a
  // moment would still be found. The first screen says "added time" and "Weekly/Monthly", so it
  // cannot match either search.
  EXPECT_EQ(term.raw_output().find("Extra time"), std::string::npos);
  EXPECT_EQ(term.raw_output().find("Weekly or Monthly"), std::string::npos);
  expect_upgraded_site(upgraded_config("N", "0", "N"));
}

// Every ending of the upgrade before its conversion, as the terminal shows it:
// one message at row 11, column 1, in 7 on 0 on a cleared screen, exit 1, and
// one line on standard error that says why.
struct EndingCase {
  const char* what;
  std::string config_directory;  // empty: no QUIBOL.CFG
  std::optional<std::string> comspec;
  bool asks;  // the first question comes before the ending
  std::string message;
  std::string reason;  // how the line begins after "quibol /U: "
};

class EndingTest : public UpgradeRunTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, ShowsItsMessageAloneAtRowEleven) {
  const EndingCase& ending = GetParam();
  make_version_14_site();
  if (ending.config_directory.empty()) {
    std::filesystem::remove(site.tree.host("WILDCAT/QUIBOL.CFG"));
  } else {
    // Replaces the configuration that make_version_14_site wrote. The directory of the
    // path_too_long case is not created in the tree, so that case must end on the length of the
    // path alone.
    site.write_old_config(ending.config_directory);
  }
  PtyTerminal term({QUIBOL_BINARY, "/U"}, site.home(), environment(ending.comspec), TerminalSize{},
                   PtyTerminal::ErrorOutput::apart);
  if (ending.asks) {
    ASSERT_TRUE(term.wait_for_raw_mode());
    ASSERT_TRUE(term.wait_for_text(10, 1, "Do you want to use this option?")) << term.screen_text();
    term.send("n");
  }
  ASSERT_TRUE(term.wait_for_text(11, 1, ending.message)) << term.screen_text();
  EXPECT_EQ(term.wait_exit(), 1);
  const std::string said = term.error_output();
  EXPECT_EQ(said.rfind("quibol /U: " + ending.reason, 0), 0u) << said;
  // Exactly one line end means that no player was reported as passed over before the ending.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(term.row_text(11), ending.message);
  expect_cells(term, 11, 1, ending.message, light_grey, black);
  expect_only_rows(term, {11});
}

// 46 characters: the delete command would be cut at 124.
const std::string too_long_directory = "C:\\WILDCAT\\" + std::string(46 - 12, 'Q') + "\\";

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingTest,
    ::testing::Values(
        EndingCase{"no_config", "", QUIBOL_CMD_BINARY, false, "QUIBOL.CFG was not found!",
                   "cannot open QUIBOL.CFG ("},
        EndingCase{"no_comspec", data_directory, std::nullopt, false, "QUIBOL.CFG was not found!",
                   "cannot run the command interpreter: COMSPEC is not set; point it at "
                   "quibol-cmd\n"},
        EndingCase{"no_listing", data_directory, "/bin/true", true, "QUIBOL.TMP was not found!",
                   "cannot open C:\\WILDCAT\\QUIBOL\\QUIBOL.TMP ("},
        EndingCase{"path_too_long", too_long_directory, QUIBOL_CMD_BINARY, false,
                   "*ERROR* QUIBOL DIR path is too long!",
                   "the data directory " + too_long_directory +
                       " makes the interpreter's commands longer than the 124 characters it "
                       "takes\n"}),
    case_table::test_name);

TEST_F(UpgradeRunTest, WithoutBulkTimeAsksNothingMore) {
  make_version_14_site();
  // The single key is the whole input, so the run has to reach its end without an answer to a
  // second question.
  const PipedRun run = upgrade("n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Done!\n");
  expect_upgraded_site(upgraded_config("N", "0", "N"));
}

struct ExtraTimeCase {
  const char* what;
  std::string answer;
  std::string stored;
};

class ExtraTimeTest : public UpgradeRunTest, public ::testing::WithParamInterface<ExtraTimeCase> {};

TEST_P(ExtraTimeTest, StoresTheAnswerOrTheDefault) {
  site.write_old_config();
  // The keys are y for the first question, the answer with its carriage return, and w for the
  // period. The case "large" sends y120, a return and w.
  const PipedRun run = upgrade("y" + GetParam().answer + "\rw");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Done!\n");
  EXPECT_EQ(site.config(), upgraded_config("Y", GetParam().stored, "W"));
}

// An empty answer, 0 and abc all give the default of 30. Other numbers are stored as typed, even a
// negative one or a fraction.
INSTANTIATE_TEST_SUITE_P(Answers, ExtraTimeTest,
                         ::testing::Values(ExtraTimeCase{"empty", "", "30"},
                                           ExtraTimeCase{"zero", "0", "30"},
                                           ExtraTimeCase{"no_number", "abc", "30"},
                                           ExtraTimeCase{"large", "120", "120"},
                                           ExtraTimeCase{"negative", "-5", "-5"},
                                           ExtraTimeCase{"fraction", "0.5", "0.5"}),
                         case_table::test_name);

TEST_F(UpgradeRunTest, WithoutAConfigurationFileNothingChanges) {
  make_version_14_site();
  std::filesystem::remove(site.tree.host("WILDCAT/QUIBOL.CFG"));
  // Taken after the configuration is removed, so the comparison below covers what the run itself
  // does to the tree.
  const auto before = site.tree.snapshot();
  const PipedRun run = upgrade("n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, message_screen("QUIBOL.CFG was not found!"));
  EXPECT_EQ(site.tree.snapshot(), before);
}

TEST_F(UpgradeRunTest, WithoutCommandInterpreterTheRunEndsUnderStageOne) {
  make_version_14_site();
  const auto before = site.tree.snapshot();
  const PipedRun run = upgrade("n", environment(std::nullopt));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, message_screen("QUIBOL.CFG was not found!"));
  // It ends at the delete command, before the questions.
  EXPECT_EQ(site.tree.snapshot(), before);
}

TEST_F(UpgradeRunTest, AnInterpreterThatListsNothingEndsAfterTheRewrite) {
  make_version_14_site();
  const PipedRun run = upgrade("n", environment(std::string("/bin/true")));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, message_screen("QUIBOL.TMP was not found!"));
  // The configuration and the winner file are rewritten before the listing is opened, so both are
  // already new although the run fails.
  EXPECT_EQ(site.config(), upgraded_config("N", "0", "N"));
  EXPECT_EQ(site.tree.read(Installation::data("WINNER.DAT")), crlf_lines({"NO WINNER", "0", "X"}));
  // Nothing deleted the old index, and no record was touched.
  EXPECT_EQ(site.tree.read(Installation::data("QUIBOL.IDX")), crlf_lines({"5", "99", "17"}));
  EXPECT_EQ(site.record("17"), crlf_lines(legacy_record("Seventeen")));
}

// Paths up to 45 characters make commands that reach the interpreter whole;
// a longer one would be cut, so the upgrade refuses it before it changes
// anything.
struct PathCase {
  std::size_t length;
  bool upgraded;
};
// GoogleTest finds this function by the type of its argument and uses it to describe a failing
// case in words instead of raw bytes.
void PrintTo(const PathCase& path, std::ostream* out) {
  *out << path.length << " characters";
}

class DataPathLengthTest : public UpgradeRunTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DataPathLengthTest, RefusesAPathTooLongForTheCommands) {
  // The fixed parts, "C:\WILDCAT\" and the closing backslash, have 12 characters. A length of 45
  // thus gives a name of 33 letters, and 46 one of 34.
  const std::string name(GetParam().length - std::string("C:\\WILDCAT\\\\").size(), 'Q');
  const std::string directory = "C:\\WILDCAT\\" + name + "\\";
  ASSERT_EQ(directory.size(), GetParam().length);
  site.write_old_config(directory);
  site.tree.write("WILDCAT/" + name + "/17.DAT", crlf_lines(legacy_record("Seventeen")));
  site.tree.write("WILDCAT/" + name + "/QUIBOL.IDX", crlf_lines({"5"}));
  const auto before = site.tree.snapshot();

  const PipedRun run = upgrade("n");
  EXPECT_EQ(run.status, GetParam().upgraded ? 0 : 1);
  if (GetParam().upgraded) {
    EXPECT_EQ(run.out, "Done!\n");
    EXPECT_EQ(site.tree.read("WILDCAT/" + name + "/QUIBOL.IDX"), crlf_lines({"17"}));
    EXPECT_EQ(site.tree.read("WILDCAT/" + name + "/17.DAT"),
              crlf_lines(upgraded_record(legacy_record("Seventeen"))));
  } else {
    EXPECT_EQ(run.out, message_screen("*ERROR* QUIBOL DIR path is too long!"));
    EXPECT_EQ(site.tree.snapshot(), before);
  }
}

// The two lengths stand on either side of the limit, so a shift by one character in either
// direction makes one of them fail.
INSTANTIATE_TEST_SUITE_P(Lengths, DataPathLengthTest,
                         ::testing::Values(PathCase{45, true}, PathCase{46, false}),
                         [](const auto& info) { return std::to_string(info.param.length); });

// An old index that the delete command left in place keeps its lines ahead of
// the new ones. Lines that would lead out of the data directory are passed
// over like missing records, and the entries after them are still converted.
TEST_F(UpgradeRunTest, AnIndexLineLeadingOutOfTheDataDirectoryReachesNothing) {
  site.write_old_config();
  site.write_record("17", legacy_record("Seventeen"));
  // The lines try both kinds of slash, an empty name, the dot names, a way out and back in to a
  // real record, and a drive prefix. The last one is valid and shows that the loop goes on after
  // the others.
  const std::vector<std::string> old_index = {"..\\OUTSIDE", "../OUTSIDE",     "",          ".",
                                              "..",          "..\\QUIBOL\\17", "C:OUTSIDE", "17"};
  site.tree.write(Installation::data("QUIBOL.IDX"), crlf_lines(old_index));
  site.tree.write("WILDCAT/OUTSIDE.DAT", crlf_lines(legacy_record("Outside")));
  site.tree.write("OUTSIDE.DAT", crlf_lines(legacy_record("Root")));
  // Lists through quibol-cmd but leaves the old index alone.
  const std::string keeps_index = site.tree.host("keeps-index");
  // Exits at once with success when the second argument begins with IF, as the delete command
  // does. Other commands go on to quibol-cmd with their arguments unchanged.
  site.tree.write("keeps-index", "#!/bin/sh\ncase \"$2\" in IF*) exit 0 ;; esac\nexec '" +
                                     std::string(QUIBOL_CMD_BINARY) + "' \"$@\"\n");
  ASSERT_EQ(chmod(keeps_index.c_str(), 0755), 0);

  const PipedRun run = upgrade("n", environment(keeps_index));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Done!\n");
  std::vector<std::string> index = old_index;
  // The listing adds 17 behind the old lines, so the index names it twice. The second pass must
  // leave the record alone, or it would hold more than fifteen lines.
  index.push_back("17");
  EXPECT_EQ(site.tree.read(Installation::data("QUIBOL.IDX")), crlf_lines(index));
  EXPECT_EQ(site.record("17"), crlf_lines(upgraded_record(legacy_record("Seventeen"))));
  EXPECT_EQ(site.tree.names(), (std::vector<std::string>{"OUTSIDE.DAT", "WILDCAT", "keeps-index"}));
  EXPECT_EQ(site.tree.names("WILDCAT"),
            (std::vector<std::string>{"OUTSIDE.DAT", "QUIBOL", "QUIBOL.CFG"}));
  EXPECT_EQ(site.tree.read("WILDCAT/OUTSIDE.DAT"), crlf_lines(legacy_record("Outside")));
  EXPECT_EQ(site.tree.read("OUTSIDE.DAT"), crlf_lines(legacy_record("Root")));
  EXPECT_EQ(site.tree.names("WILDCAT/QUIBOL"),
            (std::vector<std::string>{"17.DAT", "QUIBOL.IDX", "WINNER.DAT"}));
}

TEST_F(UpgradeRunTest, ConvertsOnlyWhatItCanAndKeepsEveryOtherRecord) {
  site.write_old_config();
  std::vector<std::string> current = upgraded_record(legacy_record("Current"));
  // Index 13 is the Bytes Banked line. A value other than 0 makes it visible if a record in the
  // current layout were extended or reset.
  current[13] = "4096";
  site.write_record("1", current);
  std::vector<std::string> comma = legacy_record("Smith, John");
  site.write_record("2", comma);
  const std::vector<std::string> whole = legacy_record("Short");
  // Ten lines are fewer than the thirteen of a legacy record, so this one cannot be read to its
  // end and must stay as it is.
  const std::vector<std::string> short_record(whole.begin(), whole.begin() + 10);
  site.write_record("3", short_record);
  site.write_record("4", legacy_record("Four"));
  site.write_record("5", legacy_record("Read Only"));
  ASSERT_EQ(chmod(site.tree.host(Installation::data("5.DAT")).c_str(), 0444), 0);

  const PipedRun run = upgrade("n");
  // Records that cannot be converted do not change the exit status: the run passes over 3 and 5
  // and still ends with 0.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Done!\n");
  // The index is made from the names in the directory, so it lists the records that are not
  // converted as well.
  EXPECT_EQ(site.tree.read(Installation::data("QUIBOL.IDX")),
            crlf_lines({"1", "2", "3", "4", "5"}));
  EXPECT_EQ(site.record("1"), crlf_lines(current));
  EXPECT_EQ(site.record("2"), crlf_lines(upgraded_record(comma)));
  EXPECT_EQ(site.record("3"), crlf_lines(short_record));
  EXPECT_EQ(site.record("4"), crlf_lines(upgraded_record(legacy_record("Four"))));
  EXPECT_EQ(site.record("5"), crlf_lines(legacy_record("Read Only")));
  EXPECT_EQ(site.tree.names("WILDCAT/QUIBOL"),
            (std::vector<std::string>{"1.DAT", "2.DAT", "3.DAT", "4.DAT", "5.DAT", "QUIBOL.IDX",
                                      "WINNER.DAT"}));
}

}  // namespace
}  // namespace quibol
