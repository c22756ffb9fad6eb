#include "view/displays.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_console.h"
#include "view/bulletins.h"
#include "view/txt_writer.h"

namespace quibol {
namespace {

std::string numbered_lines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += "line " + std::to_string(n) + "\r\n";
  return text;
}

struct ShownOnConsole {
  explicit ShownOnConsole(const std::string& content, const std::string& keys = {},
                          bool wait_at_pause = false)
      : fake(keys, true), display(fake.console, wait_at_pause) {
    show_display_file(content, CallerNames{}, display);
  }
  const Cell& cell(int row, int column) const { return fake.console.screen().cell(row, column); }

  FakeConsole fake;
  ConsoleDisplay display;
};

TEST(ConsoleDisplay, ColourCodesSetForegroundBackgroundAndBlink) {
  ShownOnConsole shown("@0E@a@8E@b@1F@c@F0@d@07@e");
  EXPECT_EQ(shown.cell(1, 1).attr, 0x0E);
  EXPECT_EQ(shown.cell(1, 2).attr, 0x8E);
  EXPECT_EQ(shown.cell(1, 3).attr, 0x1F);
  EXPECT_EQ(shown.cell(1, 4).attr, 0xF0);
  EXPECT_EQ(shown.cell(1, 5).attr, 0x07);
  EXPECT_EQ(shown.fake.row(1), "abcde");
}

TEST(ConsoleDisplay, ClearEmptiesTheScreenInTheCurrentColour) {
  ShownOnConsole shown("old text\r\nmore\r\n@1F@@CLS@new");
  EXPECT_EQ(shown.fake.row(1), "new");
  EXPECT_EQ(shown.fake.row(2), "");
  EXPECT_EQ(shown.cell(2, 1).attr, 0x1F);
  EXPECT_EQ(shown.cell(25, 80).attr, 0x1F);
}

TEST(ConsoleDisplay, StartsInLightGreyOnBlack) {
  ShownOnConsole shown("plain");
  EXPECT_EQ(shown.cell(1, 1).attr, 0x07);
}

TEST(ConsoleDisplay, ALongFileScrollsUp) {
  // 30 lines and their line ends: the last line stands on row 24, the
  // cursor on row 25.
  ShownOnConsole shown(numbered_lines(30));
  EXPECT_EQ(shown.fake.row(1), "line 7");
  EXPECT_EQ(shown.fake.row(24), "line 30");
  EXPECT_EQ(shown.fake.console.screen().cursor_row(), 25);
}

TEST(ConsoleDisplay, ALongLineGoesOnInTheNextRow) {
  ShownOnConsole shown(std::string(80, 'x') + "yz\r\nnext");
  EXPECT_EQ(shown.fake.row(1), std::string(80, 'x'));
  EXPECT_EQ(shown.fake.row(2), "yz");
  EXPECT_EQ(shown.fake.row(3), "next");
}

TEST(ConsoleDisplay, PauseWaitsForAKeyWhenAsked) {
  ShownOnConsole shown("before@PAUSE@after", "q", true);
  EXPECT_EQ(shown.fake.keys.remaining(), 0u);
  // The screen was shown before the wait, with what came before the pause.
  EXPECT_EQ(trimmed_row(shown.fake.output.last_screen, 1), "before");
  EXPECT_EQ(shown.fake.row(1), "beforeafter");
}

TEST(ConsoleDisplay, PauseDoesNotWaitOtherwise) {
  ShownOnConsole shown("before@PAUSE@after", "q", false);
  EXPECT_EQ(shown.fake.keys.remaining(), 1u);
  EXPECT_EQ(shown.fake.output.presents, 0);
  EXPECT_EQ(shown.fake.row(1), "beforeafter");
}

TEST(ConsoleDisplay, WinnerBulletinKeepsItsColumns) {
  ShownOnConsole shown(winner_bulletin());
  EXPECT_EQ(shown.fake.row(1), "----==<=== QUIBOL Winner Of The Week Ending 12-22-2026 ===>==---");
  // Values of the statistics start in column 50, the dollars in column 48.
  for (int row : {7, 8, 9, 10, 11, 12, 14, 15})
    EXPECT_EQ(shown.cell(row, 49).ch, ' ') << row;
  EXPECT_EQ(shown.cell(7, 50).ch, '9');
  EXPECT_EQ(shown.cell(14, 50).ch, '3');
  EXPECT_EQ(shown.cell(15, 50).ch, '1');
  EXPECT_EQ(shown.cell(17, 48).ch, '3');
  EXPECT_EQ(shown.cell(18, 48).ch, '1');
  EXPECT_EQ(shown.fake.console.screen().cursor_row(), 23);
}

struct PlainCase {
  const char* what;
  std::string content;
  std::string text;
};

// The plain text that a log file or a pipe gets of quibol-view.
TEST(PlainText, WritesEveryRowAsItWouldShow) {
  const std::vector<PlainCase> cases = {
      {"codes removed", "@0E@Time Won @0F@30\r\n", "Time Won 30\n"},
      {"empty lines kept", "a\r\n\r\nb\r\n", "a\n\nb\n"},
      {"trailing blanks dropped", "@07@x   @8E@ \r\n", "x\n"},
      {"leading blanks kept", "   x\r\n", "   x\n"},
      {"a last line without line end", "a\r\nb", "a\nb\n"},
      {"exactly 80 columns is one row", std::string(80, 'x') + "\r\n", std::string(80, 'x') + "\n"},
      {"longer lines wrap", std::string(81, 'x') + "\r\n", std::string(80, 'x') + "\nx\n"},
      {"a clear ends the row it interrupts", "ab@CLS@cd\r\n", "ab\ncd\n"},
      {"a clear at a line start leaves no row", "ab\r\n@CLS@cd\r\n", "ab\ncd\n"},
      {"code page 437 as UTF-8", "\xDF\xDB \x01\x7F\r\n", "\u2580\u2588 \u263A\u2302\n"},
      {"a pause shows nothing", "@PAUSE@\r\n", "\n"},
      {"an empty file", "", ""},
  };
  for (const PlainCase& c : cases) {
    MemoryOutput out;
    TextWriter text(out, TextWriter::Form::utf8);
    show_display_file(c.content, CallerNames{}, text);
    text.finish();
    EXPECT_EQ(out.take(), c.text) << c.what;
  }
}

}  // namespace
}  // namespace quibol
