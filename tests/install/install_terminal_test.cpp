// The installation wizard end to end: the real program in a pseudo-terminal
// read back by a terminal emulator, and driven through a pipe, in a
// temporary home directory with drives C: and D: on temporary trees.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/install_expect.h"
#include "install/install_home.h"
#include "support/case_table.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;

namespace fs = std::filesystem;
using namespace install_expect;

// The palette index the terminal reports for a PC colour: the PC orders
// blue-green-red, the terminal red-green-blue; 8-15 are the bright forms.
int terminal_colour(int pc_colour) {
  constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pc_colour & 8) + ansi[pc_colour & 7];
}

bool is_blank(char32_t ch) {
  return ch == 0 || ch == U' ';
}

// The spans are the whole screen: their texts in their colours, every other
// cell blank, every cell on black. A frame can reach the terminal in parts:
// the rows are waited for first.
void expect_screen(PtyTerminal& term, const std::vector<Span>& spans) {
  const std::array<std::string, 25> rows = rows_of(spans);
  EXPECT_TRUE(term.wait_until([&] {
    for (int row = 1; row <= 25; ++row) {
      if (term.row_text(row) != rows[row - 1])
        return false;
    }
    return true;
  }));
  int not_on_black = 0;
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(term.row_text(row), rows[row - 1]) << "row " << row << "\n" << term.screen_text();
    for (int column = 1; column <= 80; ++column) {
      not_on_black += term.cell(row, column).background != terminal_colour(0);
    }
  }
  EXPECT_EQ(not_on_black, 0) << "cells whose background is not black";
  for (const Span& span : spans) {
    for (std::size_t i = 0; i < span.text.size(); ++i) {
      const int column = span.column + static_cast<int>(i);
      const TerminalCell cell = term.cell(span.row, column);
      const char32_t want = static_cast<unsigned char>(span.text[i]);
      if (is_blank(want)) {
        EXPECT_TRUE(is_blank(cell.ch)) << "row " << span.row << ", column " << column;
      } else {
        EXPECT_EQ(cell.ch, want) << "row " << span.row << ", column " << column;
      }
      EXPECT_EQ(cell.foreground, terminal_colour(span.foreground))
          << "row " << span.row << ", column " << column << " of \"" << span.text << "\"";
      EXPECT_FALSE(cell.blink) << "row " << span.row << ", column " << column;
    }
  }
}

std::vector<Span> operator+(std::vector<Span> first, const std::vector<Span>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A line prompt waits with its cursor shown right after the question mark
// and blank; the frame moves it there last.
void expect_prompt_cursor(PtyTerminal& term, int row, int column) {
  EXPECT_TRUE(term.wait_for_cursor(row, column, true));
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor_row(), row);
  EXPECT_EQ(term.cursor_column(), column);
}

const std::string earlier_index = "17\r\n2345\r\n";
const std::string earlier_record =
    "JOHN DOE\r\nJD\r\n12\r\n3\r\n4\r\n5\r\n6\r\n1\r\n0\r\n0\r\n0\r\n"
    "0\r\n0\r\n7\r\n0\r\n";

// Drive D holds D:\BBS\.
class Installation : public InstallHome {
 protected:
  Installation() { fs::create_directories(drive_d() / "BBS"); }

  fs::path drive_d() const { return tree.root() / "drive_d"; }
  std::map<std::string, std::string> everything() const { return tree.snapshot(); }

  Environment environment() const {
    return {{"QUIBOL_DRIVE_C", drive_c().string()}, {"QUIBOL_DRIVE_D", drive_d().string()}};
  }

  std::unique_ptr<PtyTerminal> start() const {
    auto term = std::make_unique<PtyTerminal>(std::vector<std::string>{QUIBOL_BINARY, "/N"},
                                              home().string(), environment(), TerminalSize{},
                                              PtyTerminal::ErrorOutput::apart);
    EXPECT_TRUE(term->wait_for_raw_mode());
    return term;
  }

  PipedRun run_with_keys(const std::string& keys) const {
    return run_piped({QUIBOL_BINARY, "/N"}, home().string(), environment(), keys);
  }

  // An installation with players, its settings not the defaults and longer
  // than the default file, so that any write over them shows.
  void install_earlier() const {
    fs::create_directories(data_directory());
    write_file(data_directory() / "QUIBOL.IDX", earlier_index);
    write_file(data_directory() / "17.DAT", earlier_record);
    write_file(data_directory() / "WINNER.DAT", "JOHN DOE\r\n45\r\nW\r\nand more\r\n");
    write_file(
        home() / "QUIBOL.CFG",
        config_file({"C:\\OLD\\PLACE\\QUIBOL\\", "60", "Y", "Y", "90", "M"}) + "trailing\r\n");
  }

  void expect_default_installation() const {
    EXPECT_EQ(read_file(home() / "QUIBOL.CFG"), default_config());
    EXPECT_TRUE(fs::is_directory(data_directory()));
    EXPECT_EQ(read_file(data_directory() / "WINNER.DAT"), winner_status);
  }
};

// Each step waits for the screen the previous key should bring.
void answer_home_question(PtyTerminal& term, const std::string& key) {
  ASSERT_TRUE(term.wait_for_text(8, 1, home_question)) << term.screen_text();
  term.send(key);
}

void answer_home_path(PtyTerminal& term, const std::string& line) {
  ASSERT_TRUE(term.wait_for_text(12, 1, home_prompt)) << term.screen_text();
  term.send(line + "\r");
}

void answer_bank_time(PtyTerminal& term, const std::string& line) {
  ASSERT_TRUE(term.wait_for_text(9, 1, bank_prompt)) << term.screen_text();
  term.send(line + "\r");
}

void answer_feature(PtyTerminal& term, const std::string& key) {
  ASSERT_TRUE(term.wait_for_text(15, 40, "[Y/N]")) << term.screen_text();
  term.send(key);
}

void answer_winner_time(PtyTerminal& term, const std::string& line) {
  ASSERT_TRUE(term.wait_for_text(16, 47, "[30]? ")) << term.screen_text();
  term.send(line + "\r");
}

void answer_period(PtyTerminal& term, const std::string& key) {
  ASSERT_TRUE(term.wait_for_text(17, 45, "[W/M] ")) << term.screen_text();
  term.send(key);
}

void expect_done(PtyTerminal& term) {
  ASSERT_TRUE(term.wait_for_text(12, 1, "Done!")) << term.screen_text();
  EXPECT_EQ(term.wait_exit(), 0);
  expect_screen(term, done_screen());
}

TEST_F(Installation, DefaultAnswersShowEveryScreenAndWriteTheFiles) {
  auto term = start();

  // "[Y/N] " is the last of the screen to be drawn.
  ASSERT_TRUE(term->wait_for_text(8, 56, "[Y/N]")) << term->screen_text();
  expect_screen(*term, question_screen());
  term->send("Y");

  ASSERT_TRUE(term->wait_for_text(12, 1, home_prompt)) << term->screen_text();
  expect_screen(*term, home_path_screen());
  expect_prompt_cursor(*term, 12, 31);
  term->send("\r");

  ASSERT_TRUE(term->wait_for_text(9, 1, bank_prompt)) << term->screen_text();
  expect_screen(*term, bank_screen());
  expect_prompt_cursor(*term, 9, 59);
  term->send("\r");

  ASSERT_TRUE(term->wait_for_text(15, 40, "[Y/N]")) << term->screen_text();
  expect_screen(*term, features_screen());
  EXPECT_FALSE(term->cursor_visible());
  term->send("Y");

  ASSERT_TRUE(term->wait_for_text(16, 47, "[30]? ")) << term->screen_text();
  expect_screen(*term, features_screen() + winner_time_line());
  expect_prompt_cursor(*term, 16, 53);
  term->send("\r");

  ASSERT_TRUE(term->wait_for_text(17, 45, "[W/M] ")) << term->screen_text();
  expect_screen(*term, features_screen() + winner_time_line() + period_line());
  term->send("W");

  ASSERT_NO_FATAL_FAILURE(expect_done(*term));
  expect_default_installation();
  EXPECT_EQ(term->bell_count(), 0);
}

TEST_F(Installation, RefusalBeepsAndWritesNothing) {
  const auto before = everything();
  auto term = start();
  // Keys that are not an answer are dropped without a sign on the screen.
  ASSERT_NO_FATAL_FAILURE(answer_home_question(*term, "x\r\x1bOP5 n"));
  ASSERT_TRUE(term->wait_for_text(9, 1, refusal)) << term->screen_text();
  EXPECT_EQ(term->wait_exit(), 0);
  expect_screen(*term, refusal_screen());
  EXPECT_EQ(term->bell_count(), 1);
  EXPECT_EQ(everything(), before);
}

TEST_F(Installation, RefusalOverAnInstallationLeavesItAsItWas) {
  ASSERT_NO_FATAL_FAILURE(install_earlier());
  const auto before = everything();
  auto term = start();
  ASSERT_NO_FATAL_FAILURE(answer_home_question(*term, "N"));
  ASSERT_TRUE(term->wait_for_text(9, 1, refusal)) << term->screen_text();
  EXPECT_EQ(term->wait_exit(), 0);
  expect_screen(*term, refusal_screen());
  EXPECT_EQ(term->bell_count(), 1);
  EXPECT_EQ(everything(), before);
}

TEST_F(Installation, LowerCaseAnswersCountAndOtherKeysShowNothing) {
  auto term = start();
  ASSERT_NO_FATAL_FAILURE(answer_home_question(*term, "y"));
  ASSERT_NO_FATAL_FAILURE(answer_home_path(*term, ""));
  ASSERT_NO_FATAL_FAILURE(answer_bank_time(*term, ""));
  ASSERT_NO_FATAL_FAILURE(answer_feature(*term, "q\r\x1bOP\x1b[A7y"));
  // Nothing of the ignored keys reached the screen the next question waits on.
  expect_screen(*term, features_screen() + winner_time_line());
  ASSERT_NO_FATAL_FAILURE(answer_winner_time(*term, ""));
  ASSERT_NO_FATAL_FAILURE(answer_period(*term, "\x1b[B\rx9m"));
  ASSERT_NO_FATAL_FAILURE(expect_done(*term));
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"),
            config_file({"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "M"}));
}

TEST_F(Installation, LowerCaseNAtTheFeatureQuestionAsksNoMore) {
  auto term = start();
  ASSERT_NO_FATAL_FAILURE(answer_home_question(*term, "Y"));
  ASSERT_NO_FATAL_FAILURE(answer_home_path(*term, ""));
  ASSERT_NO_FATAL_FAILURE(answer_bank_time(*term, ""));
  ASSERT_NO_FATAL_FAILURE(answer_feature(*term, "n"));
  ASSERT_NO_FATAL_FAILURE(expect_done(*term));
  EXPECT_EQ(term->raw_output().find("How much time"), std::string::npos);
  EXPECT_EQ(term->raw_output().find("Weekly"), std::string::npos);
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"),
            config_file({"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "N", "", "N"}));
  EXPECT_EQ(read_file(data_directory() / "WINNER.DAT"), winner_status);
}

TEST_F(Installation, KeyTypedDuringThePauseAnswersTheFirstQuestion) {
  auto term = start();
  // The banner is still up: the wizard is in its 2-second pause.
  ASSERT_TRUE(term->wait_for_text(10, 30, "QUIBOL.EXE v2.0")) << term->screen_text();
  ASSERT_FALSE(term->screen_contains(home_question));
  term->send("Y");
  ASSERT_TRUE(term->wait_for_text(12, 1, home_prompt)) << term->screen_text();
}

TEST_F(Installation, MissingHomeDirectoryNamesWinnerDatAndEnds) {
  auto term = start();
  ASSERT_NO_FATAL_FAILURE(answer_home_question(*term, "Y"));
  ASSERT_NO_FATAL_FAILURE(answer_home_path(*term, "C:\\NOWHERE\\"));
  ASSERT_NO_FATAL_FAILURE(answer_bank_time(*term, ""));
  ASSERT_NO_FATAL_FAILURE(answer_feature(*term, "N"));
  const std::string message = "*ERROR* Could not write C:\\NOWHERE\\QUIBOL\\WINNER.DAT!";
  // The first failure ends the run: it does not go round writing again.
  ASSERT_TRUE(term->wait_for_text(11, 1, message)) << term->screen_text();
  EXPECT_EQ(term->wait_exit(), 1);
  expect_screen(*term, {{11, 1, message, 7}});
  EXPECT_EQ(
      term->error_output().rfind("quibol /N: cannot open C:\\NOWHERE\\QUIBOL\\WINNER.DAT (", 0), 0u)
      << term->error_output();
  EXPECT_FALSE(fs::exists(drive_c() / "NOWHERE"));
  // The configuration in the home directory was written before.
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"),
            config_file({"C:\\NOWHERE\\QUIBOL\\", "30", "Y", "N", "", "N"}));
}

// --- Through a pipe -------------------------------------------------------

const std::string default_keys = "Y\r\rY\rW";
const std::string done_text = std::string(11, '\n') + "Done!\n";

TEST_F(Installation, PipedDefaultAnswersWriteTheSameFilesAndShowDone) {
  const PipedRun run = run_with_keys(default_keys);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, done_text);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err, "");
  expect_default_installation();
}

struct PipedRefusal {
  const char* what;
  std::string keys;
};

class RefusalThroughAPipe : public Installation,
                            public ::testing::WithParamInterface<PipedRefusal> {};

TEST_P(RefusalThroughAPipe, ShowsTheRefusalAndLeavesTheInstallationAsItWas) {
  ASSERT_NO_FATAL_FAILURE(install_earlier());
  const auto before = everything();
  const PipedRun run = run_with_keys(GetParam().keys);
  ASSERT_EQ(run.status, 0) << run.err;
  // No bell on a pipe; the final screen has the question and the refusal.
  EXPECT_EQ(run.out, std::string(7, '\n') + home_question + "[Y/N]\n" + refusal + "\n");
  EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusalThroughAPipe,
    ::testing::Values(PipedRefusal{"UpperCase", "N"}, PipedRefusal{"LowerCase", "n"},
                      PipedRefusal{"AfterKeysThatAreNoAnswer", "x\r\x1bOP5 \x1b[AN"},
                      // Answers meant for later questions are never read.
                      PipedRefusal{"WithMoreAnswersBehind", "N\r\rY\rW"}),
    case_table::test_name);

struct HotKeyCase {
  const char* what;
  std::string keys;
  std::array<std::string, 6> values;
};

class HotKeysThroughAPipe : public Installation,
                            public ::testing::WithParamInterface<HotKeyCase> {};

TEST_P(HotKeysThroughAPipe, TakeLowerCaseAndPassOverOtherKeys) {
  const HotKeyCase& c = GetParam();
  const PipedRun run = run_with_keys(c.keys);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, done_text);
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"), config_file(c.values));
  EXPECT_EQ(read_file(data_directory() / "WINNER.DAT"), winner_status);
}

const std::array<std::string, 6> weekly = {"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "W"};

INSTANTIATE_TEST_SUITE_P(
    Keys, HotKeysThroughAPipe,
    ::testing::Values(HotKeyCase{"LowerCaseWeekly", "y\r\ry\rw", weekly},
                      HotKeyCase{"LowerCaseMonthly",
                                 "y\r\ry\rm",
                                 {"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "M"}},
                      HotKeyCase{"LowerCaseNoFeature",
                                 "y\r\rn",
                                 {"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "N", "", "N"}},
                      // Enter, F1, Up, Down, letters and digits before every hot key.
                      HotKeyCase{"OtherKeysAtEveryQuestion",
                                 "\r\x1bOPxY\r\r\x1b[A7\rqY\r\x1b[Bz\x1bOP\r9W", weekly},
                      HotKeyCase{"OtherKeysBeforeNoFeature",
                                 "Y\r\rW\x1bOP\rM0N",
                                 {"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "N", "", "N"}}),
    case_table::test_name);

class MissingHomeThroughAPipe : public Installation,
                                public ::testing::WithParamInterface<std::string> {};

TEST_P(MissingHomeThroughAPipe, NamesWinnerDatAndEnds) {
  const PipedRun run = run_piped({QUIBOL_BINARY, "/N"}, home().string(), environment(),
                                 "YC:\\NOWHERE\\\r\r" + GetParam());
  ASSERT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot open C:\\NOWHERE\\QUIBOL\\WINNER.DAT"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out,
            std::string(10, '\n') + "*ERROR* Could not write C:\\NOWHERE\\QUIBOL\\WINNER.DAT!\n");
  EXPECT_FALSE(fs::exists(drive_c() / "NOWHERE"));
  EXPECT_TRUE(fs::exists(home() / "QUIBOL.CFG"));
}

INSTANTIATE_TEST_SUITE_P(FeatureAnswers, MissingHomeThroughAPipe, ::testing::Values("N", "Y\rW"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "N" ? "WithoutBulkTime" : "WithBulkTime";
                         });

class PipeEndingEarly : public Installation, public ::testing::WithParamInterface<std::string> {};

TEST_P(PipeEndingEarly, EndsWithAnEmptyScreenAndWritesNothing) {
  const auto before = everything();
  const PipedRun run = run_with_keys(GetParam());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "quibol /N: the input ended while a question waited for an answer\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryAnswerMissing, PipeEndingEarly,
                         ::testing::Values("", "Y", "Y\r", "Y\r\r", "Y\r\rY", "Y\r\rY\r",
                                           "Y\r\rY\r45",
                                           // Keys that answer nothing are no answer.
                                           "Y\r\rq\x1bOP\r", "Y\r\rY\r\rx\x1bOP\r9"));

struct BankCase {
  std::string answer;
  std::string limit;
  std::string flag;
};

class BankTime : public Installation, public ::testing::WithParamInterface<BankCase> {};

TEST_P(BankTime, DecidesLinesTwoAndThree) {
  const BankCase& c = GetParam();
  const PipedRun run = run_with_keys("Y\r" + c.answer + "\rY\rW");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"),
            config_file({"C:\\WILDCAT\\QUIBOL\\", c.limit, c.flag, "Y", "30", "W"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, BankTime,
                         ::testing::Values(BankCase{"", "30", "Y"}, BankCase{"0", "0", "N"},
                                           BankCase{"45", "45", "Y"}, BankCase{"90", "90", "Y"},
                                           BankCase{"91", "30", "Y"}, BankCase{"-5", "30", "Y"},
                                           BankCase{"abc", "30", "Y"}, BankCase{"00", "30", "Y"},
                                           // The first field of the line is the answer.
                                           BankCase{"  0", "0", "N"}, BankCase{"0 ", "30", "Y"},
                                           BankCase{"45,60", "45", "Y"}, BankCase{"1", "1", "Y"}));

struct WinnerCase {
  std::string answer;
  std::string bulk_time;
};

class WinnerTime : public Installation, public ::testing::WithParamInterface<WinnerCase> {};

TEST_P(WinnerTime, DecidesLineFive) {
  const WinnerCase& c = GetParam();
  const PipedRun run = run_with_keys("Y\r\rY" + c.answer + "\rW");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"),
            config_file({"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", c.bulk_time, "W"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, WinnerTime,
                         ::testing::Values(WinnerCase{"", "30"}, WinnerCase{"0", "30"},
                                           WinnerCase{"-5", "30"}, WinnerCase{"91", "30"},
                                           WinnerCase{"500", "30"}, WinnerCase{"abc", "30"},
                                           WinnerCase{"1", "1"}, WinnerCase{"45", "45"},
                                           WinnerCase{"90", "90"}, WinnerCase{" 60", "60"},
                                           WinnerCase{"60 ", "60 "}));

TEST_F(Installation, HomePathWithoutFinalBackslashRunsOnIntoTheDirectoryName) {
  const PipedRun run = run_with_keys("YD:\\BBS\r\rY\rW");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, done_text);
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"),
            config_file({"D:\\BBSQUIBOL\\", "30", "Y", "Y", "30", "W"}));
  EXPECT_TRUE(fs::is_directory(drive_d() / "BBSQUIBOL"));
  EXPECT_EQ(read_file(drive_d() / "BBSQUIBOL" / "WINNER.DAT"), winner_status);
  EXPECT_FALSE(fs::exists(data_directory()));
}

TEST_F(Installation, SecondRunReplacesTheSettingsAndKeepsThePlayers) {
  ASSERT_NO_FATAL_FAILURE(install_earlier());

  const PipedRun run = run_with_keys(default_keys);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, done_text);
  expect_default_installation();
  EXPECT_EQ(read_file(data_directory() / "QUIBOL.IDX"), earlier_index);
  EXPECT_EQ(read_file(data_directory() / "17.DAT"), earlier_record);
}

TEST_F(Installation, ConfigurationThatCannotBeWrittenIsNamedAndEnds) {
  fs::create_directories(home() / "QUIBOL.CFG");
  const PipedRun run = run_with_keys(default_keys);
  ASSERT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, std::string(10, '\n') + "*ERROR* Could not write QUIBOL.CFG!\n");
  EXPECT_TRUE(fs::is_directory(home() / "QUIBOL.CFG"));
  // The run ended at the first failure: no winner-status file was written.
  EXPECT_TRUE(fs::is_directory(data_directory()));
  EXPECT_FALSE(fs::exists(data_directory() / "WINNER.DAT"));
}

}  // namespace
}  // namespace quibol
