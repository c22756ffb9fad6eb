// quibol-view in a terminal, read back cell by cell.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/posix/pty_terminal.h"
#include "view/bulletins.h"
#include "view/display_files.h"

namespace quibol {
namespace {

// PC colours as the terminal shows them: the eight ANSI colours and their
// bright forms.
constexpr int dark_grey = 8, light_red = 9, light_green = 10, yellow = 11, light_cyan = 14,
              white = 15, light_grey = 7, blue = 4;

using ViewInTerminal = DisplayFiles;

// quibol-view in the terminal with its standard input elsewhere, as a
// script runs it: nothing to wait for at @PAUSE@.
PtyTerminal run_without_keys(const std::vector<std::string>& viewer_arguments) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" </dev/null", viewer};
  argv.insert(argv.end(), viewer_arguments.begin(), viewer_arguments.end());
  return PtyTerminal(argv);
}

void expect_colour(const PtyTerminal& term, int row, int first, int last, int foreground,
                   bool blink = false) {
  for (int column = first; column <= last; ++column) {
    const TerminalCell cell = term.cell(row, column);
    EXPECT_EQ(cell.foreground, foreground) << "row " << row << " column " << column;
    EXPECT_EQ(cell.background, 0) << "row " << row << " column " << column;
    EXPECT_EQ(cell.blink, blink) << "row " << row << " column " << column;
  }
}

TEST_F(ViewInTerminal, WinnerBulletinInItsColours) {
  PtyTerminal term({viewer, file("QUIBOL.BUL", winner_bulletin())});
  ASSERT_TRUE(term.wait_for_raw_mode());
  ASSERT_TRUE(term.wait_for_text(5, 15, "The Winner is Ray Castellano")) << term.screen_text();
  term.send("\r");
  EXPECT_EQ(term.wait_exit(), 0);

  EXPECT_EQ(term.row_text(1), "----==<=== QUIBOL Winner Of The Week Ending 12-22-2026 ===>==---");
  expect_colour(term, 1, 1, 10, light_red);
  expect_colour(term, 1, 12, 17, 13);
  expect_colour(term, 1, 19, 55, light_cyan);
  // Time Won: yellow label, white value.
  expect_colour(term, 3, 22, 29, yellow);
  expect_colour(term, 3, 31, 32, white);
  // The winner's name in white, the score text in light cyan, the score in white.
  expect_colour(term, 5, 15, 28, yellow);
  expect_colour(term, 5, 29, 42, white);
  expect_colour(term, 5, 44, 59, light_cyan);
  expect_colour(term, 5, 60, 61, white);
  // A match line: yellow label, white count, dark grey dots, white value.
  EXPECT_TRUE(term.terminal().text_at(8, 15, "Times 2 Numbers were Matched ..... 6"));
  expect_colour(term, 8, 15, 19, yellow);
  expect_colour(term, 8, 21, 21, white);
  expect_colour(term, 8, 23, 42, yellow);
  expect_colour(term, 8, 44, 48, dark_grey);
  expect_colour(term, 8, 50, 50, white);
  // Times Played: light cyan label.
  expect_colour(term, 14, 15, 26, light_cyan);
  expect_colour(term, 14, 28, 48, dark_grey);
  expect_colour(term, 14, 50, 51, white);
  // The dollars: yellow caret, light cyan label, values from column 48.
  expect_colour(term, 18, 14, 14, yellow);
  expect_colour(term, 18, 15, 25, light_cyan);
  expect_colour(term, 18, 27, 46, dark_grey);
  expect_colour(term, 18, 48, 50, white);
  expect_colour(term, 20, 16, 56, light_green);
  EXPECT_EQ(term.row_text(21), "");
  EXPECT_EQ(term.row_text(22), "");
}

TEST_F(ViewInTerminal, NoWinnerBannerBlinksInYellow) {
  PtyTerminal term = run_without_keys({file("QUIBOL.BUL", no_winner_bulletin())});
  ASSERT_EQ(term.wait_exit(), 0) << term.screen_text();
  ASSERT_TRUE(term.terminal().text_at(12, 33, "NO WINNER!")) << term.screen_text();
  expect_colour(term, 12, 29, 29, yellow, true);
  expect_colour(term, 12, 30, 32, light_grey, false);
  expect_colour(term, 12, 33, 42, yellow, true);
  // The banner's bands: red on row 1, blue on row 5, upper half blocks.
  EXPECT_TRUE(term.terminal().text_at(1, 17, "\u2580\u2580\u2580\u2580 "));
  expect_colour(term, 1, 17, 20, 1);
  expect_colour(term, 5, 20, 23, blue);
}

TEST_F(ViewInTerminal, NamesAreSubstituted) {
  PtyTerminal term = run_without_keys(
      {"--first", "Ann", "--sysop", "Walt Briggs", file("QUIBOL.BUL", no_winner_bulletin())});
  ASSERT_EQ(term.wait_exit(), 0) << term.screen_text();
  EXPECT_EQ(term.row_text(14), "Ann, Walt Briggs has set QUIBOL to allow you to win 30");
  expect_colour(term, 14, 1, 3, white);
  expect_colour(term, 14, 4, 16, yellow);
}

TEST_F(ViewInTerminal, DefaultNames) {
  PtyTerminal term = run_without_keys({file("N.BUL", "@FIRST@ and @SYSOP@\r\n")});
  ASSERT_EQ(term.wait_exit(), 0) << term.screen_text();
  EXPECT_EQ(term.row_text(1), "Caller and Sysop");
}

TEST_F(ViewInTerminal, ClearEmptiesTheScreen) {
  PtyTerminal term =
      run_without_keys({file("C.BUL", "first screen\r\nmore of it\r\n@1F@@CLS@second\r\n")});
  ASSERT_EQ(term.wait_exit(), 0) << term.screen_text();
  EXPECT_EQ(term.row_text(1), "second");
  EXPECT_EQ(term.row_text(2), "");
  EXPECT_FALSE(term.screen_contains("first")) << term.screen_text();
  // The clear paints in the colour of the moment: white on blue.
  for (const auto& [row, column] : {std::pair{2, 1}, {12, 40}, {25, 80}}) {
    EXPECT_EQ(term.cell(row, column).background, blue) << row << "," << column;
  }
  EXPECT_EQ(term.cell(1, 1).foreground, white);
}

TEST_F(ViewInTerminal, PauseWaitsForAKey) {
  PtyTerminal term({viewer, file("P.BUL", "before the pause\r\n@PAUSE@after the key\r\n")});
  ASSERT_TRUE(term.wait_for_raw_mode());
  // What comes before the pause is shown while the viewer waits.
  ASSERT_TRUE(term.wait_for_text(1, 1, "before the pause")) << term.screen_text();
  EXPECT_FALSE(term.screen_contains("after the key")) << term.screen_text();
  term.send("x");
  ASSERT_TRUE(term.wait_for_text(2, 1, "after the key")) << term.screen_text();
  EXPECT_EQ(term.wait_exit(), 0);
}

// A signal at the pause ends the viewer with 128 plus the signal and gives
// the terminal back: colours reset, cursor shown, echo and line mode on.
TEST_F(ViewInTerminal, ASignalGivesTheTerminalBack) {
  PtyTerminal term({viewer, file("S.BUL", "@1E@waiting\r\n@PAUSE@never shown\r\n")});
  ASSERT_TRUE(term.wait_for_raw_mode());
  ASSERT_TRUE(term.wait_for_text(1, 1, "waiting")) << term.screen_text();

  term.signal(SIGTERM);

  EXPECT_EQ(term.wait_exit(), 128 + SIGTERM);
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_FALSE(term.in_raw_mode());
  EXPECT_NE(term.raw_output().rfind("\x1b[0m"), std::string::npos);
}

// The rows of the screen as the plain text shows them, cut to the window.
std::vector<std::string> rows_cut_to(const std::string& text, TerminalSize size) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string row = text.substr(at, std::min<std::size_t>(end - at, size.columns));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  rows.resize(static_cast<std::size_t>(size.rows));
  return rows;
}

class ViewInAWindow : public DisplayFiles, public testing::WithParamInterface<TerminalSize> {};

// A smaller window shows what fits of the 80x25 screen, a larger one the
// screen in its top left corner; the bulletin waits at its @PAUSE@ with
// nothing wrapped or scrolled away.
TEST_P(ViewInAWindow, ShowsTheBulletinCutToTheWindowOrInItsTopLeftCorner) {
  const TerminalSize size = GetParam();
  const std::string bulletin = file("QUIBOL.BUL", winner_bulletin());
  const std::vector<std::string> rows = rows_cut_to(run_piped({viewer, bulletin}).out, size);
  PtyTerminal term({viewer, bulletin}, {}, {}, size);
  ASSERT_TRUE(term.wait_for_raw_mode());
  ASSERT_TRUE(term.wait_until([&] { return term.row_text(20) == rows[19]; })) << term.screen_text();
  for (int row = 1; row <= size.rows; ++row) {
    EXPECT_EQ(term.row_text(row), rows[static_cast<std::size_t>(row - 1)]) << "row " << row << "\n"
                                                                           << term.screen_text();
  }
  expect_colour(term, 5, 29, 42, white);
  expect_colour(term, 20, 16, 56, light_green);
  term.send("\r");
  EXPECT_EQ(term.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, ViewInAWindow,
                         testing::Values(TerminalSize{20, 60}, TerminalSize{40, 120}));

// The window grows while the viewer waits at @PAUSE@: the screen is drawn
// again, what the small window left out included.
TEST_F(ViewInTerminal, AResizeAtThePauseDrawsTheScreenAgain) {
  PtyTerminal term({viewer, file("QUIBOL.BUL", winner_bulletin())}, {}, {}, {20, 60});
  const std::string header = "----==<=== QUIBOL Winner Of The Week Ending 12-22-2026 ===>==---";
  ASSERT_TRUE(term.wait_for_raw_mode());
  ASSERT_TRUE(term.wait_until([&] { return term.row_text(1) == header.substr(0, 60); }))
      << term.screen_text();

  term.resize({40, 120});

  // The redraw can reach the terminal in parts: row 5 comes after row 1.
  EXPECT_TRUE(term.wait_until([&] {
    return term.row_text(1) == header &&
           term.text_at(5, 15, "The Winner is Ray Castellano with a Score of 18");
  })) << term.screen_text();
  expect_colour(term, 1, 57, 64, light_red);
  term.send("\r");
  EXPECT_EQ(term.wait_exit(), 0);
}

// A terminal without escape sequences gets the text a file gets, and the
// viewer does not wait at @PAUSE@.
TEST_F(ViewInTerminal, ADumbTerminalGetsThePlainText) {
  const std::string bulletin = file("QUIBOL.BUL", winner_bulletin());
  const std::string text = run_piped({viewer, bulletin}).out;
  std::string through_the_terminal;
  for (char c : text)
    through_the_terminal += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::vector<EnvSetting> terms = {{"TERM", "dumb"}, {"TERM", std::nullopt}};
  for (const EnvSetting& term_setting : terms) {
    SCOPED_TRACE(term_setting.value.value_or("no TERM"));
    PtyTerminal term({viewer, bulletin}, {}, {term_setting});
    ASSERT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(term.raw_output(), through_the_terminal);
  }
}

TEST_F(ViewInTerminal, CodePageGlyphs) {
  PtyTerminal term = run_without_keys({file("G.BUL", "\xC9\xCD\xBB \x01 \xDB\xB1 \xE1\r\n")});
  ASSERT_EQ(term.wait_exit(), 0) << term.screen_text();
  EXPECT_EQ(term.row_text(1), "\u2554\u2550\u2557 \u263A \u2588\u2592 \u00DF");
}

TEST_F(ViewInTerminal, ALongFileScrollsAsOnTheCallersScreen) {
  std::string content;
  for (int n = 1; n <= 40; ++n)
    content += "line " + std::to_string(n) + "\r\n";
  PtyTerminal term = run_without_keys({file("L.BUL", content)});
  ASSERT_EQ(term.wait_exit(), 0) << term.screen_text();
  EXPECT_EQ(term.row_text(1), "line 17");
  EXPECT_EQ(term.row_text(24), "line 40");
}

}  // namespace
}  // namespace quibol
