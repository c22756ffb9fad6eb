// The console on a real terminal: console_probe runs in a pseudo-terminal
// and its screen is read back from the terminal emulator.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "support/posix/pty_terminal.h"
#include "support/temp_tree.h"

namespace quibol {
namespace {

constexpr int blue = 4, red = 1, black = 0, yellow = 11;  // as the terminal shows them

std::vector<std::string> probe(const std::string& scenario) {
  return {CONSOLE_PROBE_PATH, scenario};
}

// Runs a scenario that needs no keys to its end.
class FinishedProbe {
 public:
  explicit FinishedProbe(const std::string& scenario) : term_(probe(scenario)) {
    status_ = term_.wait_exit();
  }
  const PtyTerminal& term() const { return term_; }
  int status() const { return status_; }

 private:
  PtyTerminal term_;
  int status_;
};

TEST(ConsoleTerminal, ClearAfterYellowOnBluePaintsEveryCellBlue) {
  FinishedProbe run("blue-clear");
  ASSERT_EQ(run.status(), 0) << run.term().screen_text();
  EXPECT_EQ(run.term().row_text(1), "Blue");
  EXPECT_EQ(run.term().cell(1, 1).foreground, yellow);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(run.term().cell(row, column).background, blue) << row << "," << column;
    }
  }
}

TEST(ConsoleTerminal, YellowOnBlueAfterTheClearColoursOnlyTheText) {
  FinishedProbe run("clear-then-blue");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.term().cell(1, 4).background, blue);
  EXPECT_EQ(run.term().cell(1, 5).background, black);
  EXPECT_EQ(run.term().cell(25, 80).background, black);
}

TEST(ConsoleTerminal, EightyCharactersThenALineEndLeaveAnEmptyRow) {
  FinishedProbe run("wrap80");
  ASSERT_EQ(run.status(), 0);
  std::string digits;
  for (int i = 0; i < 8; ++i)
    digits += "1234567890";
  EXPECT_EQ(run.term().row_text(1), digits);
  EXPECT_EQ(run.term().row_text(2), "");
  EXPECT_EQ(run.term().row_text(3), "next");
  EXPECT_EQ(run.term().cursor_row(), 4);
  EXPECT_EQ(run.term().cursor_column(), 1);
}

TEST(ConsoleTerminal, ALineEndOnTheLastRowScrollsInABlankRowOfTheCurrentColour) {
  FinishedProbe run("scroll");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.term().row_text(1), "line 2");
  EXPECT_EQ(run.term().row_text(24), "line 25");
  EXPECT_EQ(run.term().row_text(25), "");
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(run.term().cell(25, column).background, red) << column;
  }
  EXPECT_EQ(run.term().cell(24, 1).background, black);
}

TEST(ConsoleTerminal, EveryByteShowsItsGlyph) {
  FinishedProbe run("glyphs");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.term().cell(3, 60).ch, U'\u2588') << "byte 219";
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(run.term().cell(byte / 80 + 1, byte % 80 + 1).ch,
              decode_utf8(cp437_utf8(static_cast<unsigned char>(byte)))[0])
        << byte;
  }
}

TEST(ConsoleTerminal, ForegroundsFrom16Blink) {
  FinishedProbe run("blink");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.term().row_text(1), "blinksteady");
  for (int column = 1; column <= 11; ++column) {
    EXPECT_EQ(run.term().cell(1, column).blink, column <= 5) << column;
    EXPECT_EQ(run.term().cell(1, column).foreground, yellow) << column;
  }
}

TEST(ConsoleTerminal, BeepRingsTheBell) {
  FinishedProbe run("beep");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.term().bell_count(), 1);
  EXPECT_EQ(run.term().row_text(1), "before after");
}

TEST(ConsoleTerminal, ProgressMarksEndWithTheLastMarkShown) {
  FinishedProbe run("marks");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.term().cell(11, 10).ch, U'\u2588');
  EXPECT_EQ(run.term().cell(11, 10).foreground, yellow);
  EXPECT_EQ(run.term().cursor_row(), 12);
  EXPECT_EQ(run.term().cursor_column(), 1);
}

// The mark turned twice at once, the second time too soon to be drawn then;
// the probe is now blocked on a named pipe nobody writes to, and the terminal
// still catches up with the screen. A signal then ends the blocked run with
// the terminal given back.
TEST(ConsoleTerminal, ASkippedProgressIsShownWhileTheProgramIsBlocked) {
  const TempTree directory;
  const std::filesystem::path fifo = directory.at("probe-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtyTerminal term({CONSOLE_PROBE_PATH, "marks-then-blocked-read", fifo.string()});

  EXPECT_TRUE(term.wait_until([&] {
    return term.row_text(11) == "Upgrading Files! Please Wait... /";
  })) << term.screen_text();

  term.signal(SIGTERM);
  EXPECT_EQ(term.wait_exit(), 128 + SIGTERM);
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_FALSE(term.in_raw_mode());
}

struct KeyCase {
  std::string bytes;
  std::string decoded;
};

TEST(ConsoleTerminal, KeysArriveAsCharacterCodesOrByteZeroAndScanCode) {
  const std::vector<KeyCase> cases = {
      {"a", "97"},         {"\x1bOP", "0 59"},  {"\x1b[D", "0 75"},    {"\x1bOD", "0 75"},
      {"\x1b[H", "0 71"},  {"\x1bOH", "0 71"},  {"\x1b[1~", "0 71"},   {"\x1b[F", "0 79"},
      {"\x1bOF", "0 79"},  {"\x1b[4~", "0 79"}, {"\x1b[1;5C", "0 77"}, {"\x1b[24~", "0 134"},
      {"\x1b", "27"},      {"\x7f", "8"},       {"\b", "8"},           {"\r", "13"},
      {"\x1b[99~", "0 0"},
  };
  PtyTerminal term(probe("keys"));
  ASSERT_TRUE(term.wait_for_raw_mode());
  ASSERT_TRUE(term.wait_for_text(1, 1, "ready")) << term.screen_text();
  int count = 0;
  for (const KeyCase& c : cases) {
    term.send(c.bytes);
    const std::string expected = std::to_string(++count) + ": " + c.decoded;
    // Each key is shown before the next is typed, so a lone Escape has had
    // its moment alone.
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(1) == expected; }))
        << "expected " << expected << "\n"
        << term.screen_text();
  }
  term.send("q");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_FALSE(term.in_raw_mode()) << "echo and line mode given back";

  // Hidden while the program ran, shown again at its end.
  const std::string& raw = term.raw_output();
  const std::size_t hidden = raw.rfind("\x1b[?25l");
  ASSERT_NE(hidden, std::string::npos);
  EXPECT_NE(raw.find("\x1b[?25h", hidden), std::string::npos);
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(raw.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
}

// Each edit's frame is waited for whole: the row as it becomes and the
// cursor shown right after the entry, which a frame moves last.
TEST(ConsoleTerminal, LinePromptEditsOnScreenWithTheCursorShown) {
  PtyTerminal term(probe("prompt"));
  ASSERT_TRUE(term.wait_for_raw_mode());
  const auto prompt_becomes = [&](const std::string& text, int cursor_column) {
    return term.wait_until([&] {
      return term.row_text(1) == text && term.cursor_visible() && term.cursor_row() == 1 &&
             term.cursor_column() == cursor_column;
    });
  };
  ASSERT_TRUE(prompt_becomes("Your answer?", 14)) << term.screen_text();
  term.send("abc");
  ASSERT_TRUE(prompt_becomes("Your answer? abc", 17)) << term.screen_text();
  term.send("\x7f");
  ASSERT_TRUE(prompt_becomes("Your answer? ab", 16)) << term.screen_text();
  term.send("\b");
  ASSERT_TRUE(prompt_becomes("Your answer? a", 15)) << term.screen_text();
  term.send("xyz");
  ASSERT_TRUE(prompt_becomes("Your answer? axyz", 18)) << term.screen_text();
  term.send("\x1b");
  ASSERT_TRUE(prompt_becomes("Your answer?", 14)) << term.screen_text();

  term.send("  31\x1bOD0, 40\r");
  // The answer, and the hot-key question with the cursor hidden again.
  ASSERT_TRUE(term.wait_until([&] {
    return term.text_at(2, 1, "[30]") && term.text_at(3, 1, "Press Q") && !term.cursor_visible();
  })) << term.screen_text();
  term.send("q");
  EXPECT_EQ(term.wait_exit(), 0);
}

struct EchoStep {
  const char* what;
  std::string keys;
  std::string echo;  // the bytes written to the terminal for the keys
};

// A dumb terminal in raw mode echoes nothing, so the program echoes what the
// line prompt's editor does: the glyph of each character taken, backspace,
// blank, backspace for each one rubbed out, a line end after the entry.
TEST(ConsoleDumbTerminal, LinePromptEchoesWhatTheEditorDoes) {
  const std::string rub_out = "\b \b";
  std::string rub_out_254;
  for (int count = 0; count < 254; ++count)
    rub_out_254 += rub_out;
  const std::vector<EchoStep> steps = {
      {"the question", "", as_the_terminal_gets_it("Your answer?\n")},
      {"letters", "ab", "ab"},
      {"Backspace", "\x7f", rub_out},
      {"the glyphs of code page 437", "\x01\x84", "\u263A\u00E4"},
      {"a key without a character code, byte 0", "\x1bOP", " "},
      {"Escape, the whole entry", "\x1b", rub_out + rub_out + rub_out + rub_out},
      // The 256th character is ignored, the Backspace after it is not.
      {"255 characters and one more", std::string(255, 'x') + "y\b",
       std::string(255, 'x') + rub_out},
      {"Escape again", "\x1b", rub_out_254},
      {"Left arrow", "  31\x1bOD", "  31" + rub_out},
      {"Enter after the entry", "0, 40\r", as_the_terminal_gets_it("0, 40\n")},
      {"the next question's screen", "",
       as_the_terminal_gets_it("Your answer?   30, 40\n[30]\nPress Q\n")},
  };
  PtyTerminal term(probe("prompt"), {}, {{"TERM", "dumb"}});
  ASSERT_TRUE(term.wait_for_raw_mode());
  std::string expected;
  for (const EchoStep& step : steps) {
    SCOPED_TRACE(step.what);
    term.send(step.keys);
    expected += step.echo;
    // Each step waits for its echo, so that a lone Escape has had its moment
    // alone; after Enter the next question may follow at once.
    ASSERT_TRUE(term.wait_until([&] { return term.raw_output().size() >= expected.size(); }) &&
                term.raw_output().starts_with(expected))
        << term.raw_output().substr(
               std::min(term.raw_output().size(), expected.size() - step.echo.size()));
  }
  term.send("q");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_EQ(term.raw_output(),
            expected + as_the_terminal_gets_it("Your answer?   30, 40\n[30]\nPress Q\n"));
}

TEST(ConsoleTerminal, KeysTypedDuringThePauseAnswerTheQuestions) {
  PtyTerminal term(probe("hotkey"));
  ASSERT_TRUE(term.wait_for_raw_mode());
  term.send("xy\x1bOPn");
  ASSERT_TRUE(term.wait_for_text(2, 1, "[Y/N] N")) << term.screen_text();
  EXPECT_EQ(term.row_text(1), "[Y/N] Y");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST(ConsolePiped, PlainOutputIsTheFinalScreenWithoutEscapes) {
  const PipedRun wrap = run_piped(probe("wrap80"));
  EXPECT_EQ(wrap.status, 0);
  std::string digits;
  for (int i = 0; i < 8; ++i)
    digits += "1234567890";
  EXPECT_EQ(wrap.out, digits + "\n\nnext\n");

  const PipedRun glyphs = run_piped(probe("glyphs"));
  EXPECT_EQ(glyphs.status, 0);
  EXPECT_EQ(glyphs.out.find('\x1b'), std::string::npos);
  EXPECT_NE(glyphs.out.find("\xE2\x96\x88"), std::string::npos);
}

TEST(ConsolePiped, KeysComeFromTheInputAndItsEndIsTheDeviceError) {
  const PipedRun run = run_piped(probe("hotkey"), {}, {}, "xy");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[Y/N] Y\n[Y/N]\nerror: device\n");
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace quibol
