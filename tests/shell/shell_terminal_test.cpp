// The help screen end to end: in a pseudo-terminal read back by a terminal
// emulator, in windows of other sizes and on a dumb terminal, and with
// standard output to a pipe; the wizard's questions on a dumb terminal.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/posix/pty_terminal.h"
#include "support/temp_tree.h"

namespace quibol {
namespace {

const std::vector<std::string> help_lines = {
    "Command line switches are:",
    "",
    "/?    For this screen.",
    "",
    "/R    Reset Users Lotto Stats. Does not effect banked time.",
    "      Creats a @ CODE winners bulletin called QUIBOL.BUL",
    "",
    "/U    Upgrade to version 2.0 from 1.4 down.",
    "",
    "/N    New Instalation. Use this option for new instalations only!",
    "",
    "/B    Build Users's List for LISTing with file brouser.",
    "      This option will build a file called PLAYERS.LST",
    "      in the QUIBOL DIR which will have the stats for",
    "      ALL players. This option should be used any time",
    "      you want to see who is palying. After the File is",
    "      updated you may list it to see the full stats of",
    "      all players.",
};

std::vector<std::string> quibol_with(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), QUIBOL_BINARY);
  return arguments;
}

class HelpInTerminal : public ::testing::TestWithParam<std::vector<std::string>> {};

// "/?" asks for the help screen: exit 0. Any other tail gets it too, with
// exit 2 and a line of reason on standard error, which on the terminal
// stands right under the screen.
TEST_P(HelpInTerminal, ShowsTheEighteenLinesInLightGrey) {
  const bool asked = GetParam() == std::vector<std::string>{"/?"};
  PtyTerminal term(quibol_with(GetParam()));
  ASSERT_EQ(term.wait_exit(), asked ? 0 : 2);
  for (int row = 1; row <= 18; ++row) {
    EXPECT_EQ(term.row_text(row), help_lines[row - 1]) << "row " << row << "\n"
                                                       << term.screen_text();
  }
  if (asked) {
    EXPECT_EQ(term.row_text(19), "");
  } else {
    EXPECT_EQ(
        term.row_text(19).rfind(GetParam().empty() ? "quibol: no switch given;" : "quibol: \"", 0),
        0u)
        << term.screen_text();
  }
  for (int row : {1, 3, 18}) {
    const TerminalCell cell = term.cell(row, 1);
    EXPECT_EQ(cell.foreground, 7) << "row " << row;
    EXPECT_EQ(cell.background, 0) << "row " << row;
  }
  EXPECT_TRUE(term.cursor_visible()) << "the terminal gets its cursor back";
}

INSTANTIATE_TEST_SUITE_P(
    Tails, HelpInTerminal,
    ::testing::Values(std::vector<std::string>{"/?"}, std::vector<std::string>{"/b "},
                      std::vector<std::string>{"-B"}, std::vector<std::string>{"B"},
                      std::vector<std::string>{"/B x"}, std::vector<std::string>{},
                      std::vector<std::string>{"/B", "x"}, std::vector<std::string>{"/x"},
                      std::vector<std::string>{std::string(10000, '/')},
                      std::vector<std::string>{"/\xC3\xA9\xFF"}));

// A smaller window shows what fits of the 80x25 screen, a larger one the
// screen in its top left corner; nothing wraps or scrolls either way.
class HelpInAWindow : public ::testing::TestWithParam<TerminalSize> {};

TEST_P(HelpInAWindow, ShowsTheScreenCutToTheWindowOrInItsTopLeftCorner) {
  const TerminalSize size = GetParam();
  PtyTerminal term(quibol_with({"/?"}), {}, {}, size);
  ASSERT_EQ(term.wait_exit(), 0);
  const auto width = static_cast<std::size_t>(std::min(size.columns, 80));
  for (int row = 1; row <= size.rows; ++row) {
    std::string want = row <= 18 ? help_lines[row - 1].substr(0, width) : "";
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(term.row_text(row), want) << "row " << row << "\n" << term.screen_text();
  }
  EXPECT_EQ(term.cell(5, 1).foreground, 7);
  EXPECT_EQ(term.cell(5, 1).background, 0);
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_FALSE(term.in_raw_mode());
}

INSTANTIATE_TEST_SUITE_P(Windows, HelpInAWindow,
                         ::testing::Values(TerminalSize{20, 60}, TerminalSize{40, 120}));

// The eighteen lines and their line ends, as a file gets them.
std::string help_text() {
  std::string text;
  for (const std::string& line : help_lines)
    text += line + "\n";
  return text;
}

TEST(HelpToAFile, IsTheEighteenLinesAsPlainText) {
  const PipedRun run = run_piped(quibol_with({"/?"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, help_text());
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err, "");
}

// A terminal without escape sequences gets what a file gets.
TEST(HelpOnADumbTerminal, IsTheEighteenLinesAsPlainText) {
  const std::vector<EnvSetting> terms = {{"TERM", "dumb"}, {"TERM", std::nullopt}};
  for (const EnvSetting& term_setting : terms) {
    SCOPED_TRACE(term_setting.value.value_or("no TERM"));
    PtyTerminal term(quibol_with({"/?"}), {}, {term_setting});
    ASSERT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(term.raw_output(), as_the_terminal_gets_it(help_text()));
    EXPECT_FALSE(term.in_raw_mode());
  }
}

// The wizard on a dumb terminal: every question's screen comes out as plain
// text before the wizard waits for its answer, so the sysop sees what is
// asked; the keyboard is in raw mode all the same, and what the line
// prompts' editor does is echoed: the typed path with its correction and a
// line end after it, the minutes rubbed out by Escape, back at the start of
// the line, where Enter needs no line end. The home directory and drive C
// are a fresh tree.
TEST(WizardOnADumbTerminal, ShowsEachQuestionsScreenBeforeItWaitsAndEchoesTheAnswers) {
  const TempTree drive;
  drive.make_directory("WILDCAT");
  const std::string home = drive.host("WILDCAT");

  PtyTerminal term(quibol_with({"/N"}), home, {{"TERM", "dumb"}, {"QUIBOL_DRIVE_C", drive.host()}});
  ASSERT_TRUE(term.wait_for_raw_mode());
  std::string expected;
  const auto asks = [&](const std::string& screen) {
    expected += as_the_terminal_gets_it(screen);
    return term.wait_until([&] { return term.raw_output().size() >= expected.size(); }) &&
           term.raw_output() == expected;
  };
  const auto echoes = [&](const std::string& keys, const std::string& echo) {
    term.send(keys);
    return asks(echo);
  };

  ASSERT_TRUE(
      asks(std::string(7, '\n') + "Are you running this from your Wildcat Home Directory? [Y/N]\n"))
      << term.raw_output();
  term.send("y");
  ASSERT_TRUE(asks(std::string(7, '\n') +
                   "Good! Now I will need some Info...\n"
                   "\n"
                   "Input the Path to your Wildcat Home Directory Ie C:\\WILDCAT\\\n"
                   "\n"
                   "Press ENTER for C:\\WILDCAT\\ ?\n"))
      << term.raw_output();
  ASSERT_TRUE(echoes("C:\\WILDCAX\x7fT\\", "C:\\WILDCAX\b \bT\\")) << term.raw_output();
  term.send("\r");
  ASSERT_TRUE(asks("\n" + std::string(7, '\n') +
                   "Enter the amount of time you want your users to be able to Bank.\n"
                   "Press ENTER for 30 minutes or 0 not to use the TimeBank.?\n"))
      << term.raw_output();
  ASSERT_TRUE(echoes("45\x1b", "45\b \b\b \b")) << term.raw_output();
  term.send("\r");
  ASSERT_TRUE(term.wait_until([&] {
    return term.raw_output().ends_with("Do you want to use feature number (1)? [Y/N]\r\n");
  })) << term.raw_output();
  term.send("n");

  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(
      term.raw_output().ends_with(as_the_terminal_gets_it(std::string(11, '\n') + "Done!\n")))
      << term.raw_output();
  EXPECT_EQ(term.raw_output().find('\x1b'), std::string::npos) << term.raw_output();
  EXPECT_FALSE(term.in_raw_mode());
  EXPECT_TRUE(drive.exists("WILDCAT/QUIBOL.CFG"));
}

// A resize while the program waits for a key draws the screen again: what
// the smaller window left out comes into view.
TEST(ResizeInTerminal, DrawsTheScreenAgainWhileAQuestionWaits) {
  PtyTerminal term(quibol_with({"/N"}), ::testing::TempDir(), {}, {20, 50});
  const std::string question = "Are you running this from your Wildcat Home Directory? [Y/N]";
  ASSERT_TRUE(term.wait_for_raw_mode());
  ASSERT_TRUE(term.wait_until([&] { return term.row_text(8) == question.substr(0, 50); }))
      << term.screen_text();

  term.resize({25, 80});

  EXPECT_TRUE(term.wait_until([&] { return term.row_text(8) == question; })) << term.screen_text();
  EXPECT_EQ(term.cell(8, 56).foreground, 15) << "[Y/N] in white";
  term.send("n");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.screen_contains("Copy this file to your Wildcat Home Directory and rerun it!"))
      << term.screen_text();
}

// A signal while a question waits ends the run at once with 128 plus the
// signal, and the terminal is the sysop's again: on a screen the cursor
// shown, echo and line mode on; and what comes next (the shell's prompt)
// starts in column 1 of the line below the question and what was typed.
struct SignalCase {
  const char* what;
  bool dumb;         // TERM=dumb
  std::string keys;  // typed before the signal
  // Once the keys are taken: the text of the question's row, and of the
  // row below it, where a dumb terminal echoes a line prompt's entry.
  std::string question_row;
  std::string echo_row;
  int cursor_column;  // where a screen's cursor waits on the question's row
  int signal_number;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.what;
}

class SignalAtAQuestion : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtAQuestion, EndsTheRunWithTheNextOutputOnAFreshLineBelowIt) {
  const SignalCase& c = GetParam();
  Environment environment;
  if (c.dumb)
    environment.push_back({"TERM", "dumb"});
  PtyTerminal term(quibol_with({"/N"}), ::testing::TempDir(), environment);
  ASSERT_TRUE(term.wait_for_raw_mode());
  term.send(c.keys);
  int question = 0;
  ASSERT_TRUE(term.wait_until([&] {
    for (question = 1; question < 25; ++question) {
      if (term.row_text(question) == c.question_row)
        return term.row_text(question + 1) == c.echo_row;
    }
    return false;
  })) << term.screen_text();
  if (!c.dumb) {
    // The question's frame ends with the cursor after it.
    ASSERT_TRUE(term.wait_for_cursor(question, c.cursor_column, !c.keys.empty()))
        << term.screen_text();
  }

  term.signal(c.signal_number);

  EXPECT_EQ(term.wait_exit(), 128 + c.signal_number);
  EXPECT_FALSE(term.in_raw_mode());
  if (!c.dumb) {
    EXPECT_TRUE(term.cursor_visible());
  } else {
    EXPECT_EQ(term.raw_output().find('\x1b'), std::string::npos) << term.raw_output();
  }
  term.write_after_exit("$ ");
  const int fresh_line = question + (c.echo_row.empty() ? 1 : 2);
  EXPECT_EQ(term.row_text(fresh_line), "$") << term.screen_text();
  EXPECT_EQ(term.row_text(question), c.question_row) << term.screen_text();
}

const std::string home_question = "Are you running this from your Wildcat Home Directory? [Y/N]";
const std::string home_prompt = "Press ENTER for C:\\WILDCAT\\ ?";

INSTANTIATE_TEST_SUITE_P(
    Questions, SignalAtAQuestion,
    ::testing::Values(
        SignalCase{"hot_key_SIGTERM", false, "", home_question, "", 62, SIGTERM},
        SignalCase{"hot_key_SIGINT", false, "", home_question, "", 62, SIGINT},
        SignalCase{"hot_key_SIGHUP", false, "", home_question, "", 62, SIGHUP},
        SignalCase{"line_prompt_SIGINT", false, "yC:\\", home_prompt + " C:\\", "", 34, SIGINT},
        SignalCase{"dumb_hot_key_SIGTERM", true, "", home_question, "", 0, SIGTERM},
        SignalCase{"dumb_line_prompt_SIGHUP", true, "yC:\\", home_prompt, "C:\\", 0, SIGHUP}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.what; });

}  // namespace
}  // namespace quibol
