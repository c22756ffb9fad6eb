#include "console/screen.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "base/error.h"
#include "console/render.h"
#include "support/fake_console.h"
#include "support/raised.h"

namespace quibol {
namespace {

std::string repeat(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

void fill_rows(Screen& screen) {
  screen.clear();
  for (int row = 1; row <= screen_rows; ++row) {
    screen.move_cursor(row, 1);
    screen.print("row " + std::to_string(row));
  }
}

TEST(Screen, StartsBlankInLightGreyOnBlackWithTheCursorHidden) {
  Screen screen;
  EXPECT_EQ(screen.colour(), 0x07);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(screen.cell(13, 40), (Cell{' ', 0x07}));
}

TEST(Screen, PrintWrapsAfterColumn80) {
  Screen screen;
  screen.print(repeat('a', 85));
  EXPECT_EQ(trimmed_row(screen, 1), repeat('a', 80));
  EXPECT_EQ(trimmed_row(screen, 2), "aaaaa");
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 6);
}

TEST(Screen, EveryByteIsAGlyphNotAControl) {
  Screen screen;
  screen.print(std::string("\r\n\a\b\t\x1b\0Z", 8));
  EXPECT_EQ(row_text(screen, 1).substr(0, 8), std::string("\r\n\a\b\t\x1b\0Z", 8));
  EXPECT_EQ(screen.cursor_column(), 9);
}

TEST(Screen, EmptyTextLeavesTheCursor) {
  Screen screen;
  screen.move_cursor(7, 9);
  screen.print("");
  EXPECT_EQ(screen.cursor_row(), 7);
  EXPECT_EQ(screen.cursor_column(), 9);
}

TEST(Screen, EightyCharactersThenALineEndLeaveAnEmptyRow) {
  Screen screen;
  screen.move_cursor(3, 1);
  screen.print(repeat('x', 80));
  screen.end_line();
  EXPECT_EQ(trimmed_row(screen, 3), repeat('x', 80));
  EXPECT_EQ(trimmed_row(screen, 4), "");
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screen, LineEndKeepsTheRestOfTheRow) {
  Screen screen;
  screen.print("abcdef");
  screen.move_cursor(1, 3);
  screen.end_line();
  EXPECT_EQ(trimmed_row(screen, 1), "abcdef");
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screen, LineEndOnTheLastRowScrollsInABlankRowOfTheCurrentColour) {
  Screen screen;
  fill_rows(screen);
  screen.set_colour(15, 4);
  screen.end_line();
  EXPECT_EQ(trimmed_row(screen, 1), "row 2");
  EXPECT_EQ(trimmed_row(screen, 24), "row 25");
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_column(), 1);
  for (int column = 1; column <= screen_columns; ++column) {
    EXPECT_EQ(screen.cell(25, column), (Cell{' ', 0x4F})) << column;
  }
  EXPECT_EQ(screen.cell(24, 1).attr, 0x07);
}

TEST(Screen, TheLastCellWaitsWithItsScrollForTheNextCharacter) {
  Screen screen;
  fill_rows(screen);
  screen.move_cursor(25, 1);
  screen.print(repeat('z', 80));
  EXPECT_EQ(trimmed_row(screen, 1), "row 1") << "no scroll yet";
  EXPECT_EQ(screen.cursor_row(), 25);

  screen.print("!");
  EXPECT_EQ(trimmed_row(screen, 1), "row 2");
  EXPECT_EQ(trimmed_row(screen, 24), repeat('z', 80));
  EXPECT_EQ(trimmed_row(screen, 25), "!");
  EXPECT_EQ(screen.cursor_column(), 2);
}

TEST(Screen, ALineEndAfterTheLastCellScrollsTwice) {
  Screen screen;
  fill_rows(screen);
  screen.move_cursor(25, 1);
  screen.print(repeat('z', 80));
  screen.end_line();
  EXPECT_EQ(trimmed_row(screen, 1), "row 3");
  EXPECT_EQ(trimmed_row(screen, 23), repeat('z', 80));
  EXPECT_EQ(trimmed_row(screen, 24), "");
  EXPECT_EQ(trimmed_row(screen, 25), "");
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screen, MovingTheCursorCancelsTheWaitingScroll) {
  Screen screen;
  fill_rows(screen);
  screen.move_cursor(25, 1);
  screen.print(repeat('z', 80));
  screen.move_cursor(1, 1);
  screen.print("R");
  EXPECT_EQ(trimmed_row(screen, 1), "Row 1");
  EXPECT_EQ(trimmed_row(screen, 25), repeat('z', 80));
}

TEST(Screen, CursorBackStepsOverRowStarts) {
  Screen screen;
  screen.move_cursor(3, 1);
  screen.cursor_back();
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 80);
  screen.move_cursor(1, 1);
  screen.cursor_back();
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

struct ColourCase {
  int foreground;
  int background;
  unsigned char attr;
};

TEST(Screen, SetColourBuildsTheAttribute) {
  const std::vector<ColourCase> cases = {
      {7, 0, 0x07},  {14, 1, 0x1E},  {15, 0, 0x0F}, {0, 7, 0x70},  {30, 0, 0x8E},
      {16, 0, 0x80}, {31, 15, 0xFF}, {7, 9, 0x17},  {12, 8, 0x0C}, {23, 12, 0xC7},
  };
  for (const ColourCase& c : cases) {
    Screen screen;
    screen.set_colour(c.foreground, c.background);
    EXPECT_EQ(screen.colour(), c.attr) << c.foreground << " on " << c.background;
    EXPECT_EQ(foreground_of(screen.colour()), c.foreground % 16);
    EXPECT_EQ(background_of(screen.colour()), c.background % 8);
    EXPECT_EQ(blinks(screen.colour()), c.foreground >= 16);
  }
}

TEST(Screen, ColoursOutOfRangeAreIllegalAndChangeNothing) {
  const std::vector<std::pair<int, int>> cases = {{32, 0}, {0, 16}, {-1, 0}, {0, -1}, {99, 99}};
  for (const auto& [foreground, background] : cases) {
    Screen screen;
    screen.set_colour(14, 1);
    EXPECT_EQ(kind_raised([&] { screen.set_colour(foreground, background); }),
              ErrorKind::illegal_argument)
        << foreground << " on " << background << " accepted";
    EXPECT_EQ(screen.colour(), 0x1E);
  }
}

TEST(Screen, CursorOutsideTheScreenIsIllegal) {
  const std::vector<std::pair<int, int>> outside = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-3, -3}};
  for (const auto& [row, column] : outside) {
    Screen screen;
    screen.move_cursor(4, 4);
    EXPECT_EQ(kind_raised([&] { screen.move_cursor(row, column); }), ErrorKind::illegal_argument)
        << row << "," << column << " accepted";
    EXPECT_EQ(screen.cursor_row(), 4);
    EXPECT_EQ(screen.cursor_column(), 4);
  }
  Screen screen;
  screen.move_cursor(25, 80);
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.cursor_column(), 80);
}

TEST(Screen, ClearPaintsEveryCellInTheCurrentColour) {
  Screen screen;
  screen.print("old text");
  screen.set_colour(14, 1);
  screen.clear();
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      ASSERT_EQ(screen.cell(row, column), (Cell{' ', 0x1E})) << row << "," << column;
    }
  }
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Screen, AColourSetAfterTheClearColoursOnlyWhatFollows) {
  Screen screen;
  screen.clear();
  screen.set_colour(14, 1);
  screen.print("x");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'x', 0x1E}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 0x07}));
}

TEST(PlainScreenText, EmptyScreenGivesNothing) {
  Screen screen;
  EXPECT_EQ(plain_screen_text(screen), "");
  screen.set_colour(14, 1);
  screen.clear();
  screen.print(std::string(3, '\0'));
  EXPECT_EQ(plain_screen_text(screen), "") << "colours and byte 0 are blanks";
}

TEST(PlainScreenText, RowsUpToTheLastWrittenWithoutTrailingBlanks) {
  Screen screen;
  screen.move_cursor(2, 3);
  screen.print("two  ");
  screen.move_cursor(4, 1);
  screen.print(std::string("a\0b\0\0", 5));
  EXPECT_EQ(plain_screen_text(screen), "\n  two\n\na b\n");
}

TEST(PlainScreenText, GlyphsAsUtf8AndNeverAnEscape) {
  Screen screen;
  for (int byte = 0; byte < 256; ++byte)
    screen.print(std::string(1, static_cast<char>(byte)));
  const std::string text = plain_screen_text(screen);
  EXPECT_NE(text.find("\xE2\x96\x88"), std::string::npos) << "byte 219, the full block";
  for (char c : text) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
  }
  EXPECT_EQ(text.substr(0, 4), " \xE2\x98\xBA") << "byte 0 a blank, byte 1 the smiling face";
}

TEST(Cp437, ControlBytesAndTheHighHalfHaveThePcGlyphs) {
  const std::vector<std::pair<unsigned char, std::string>> glyphs = {
      {0, " "},        {1, "\u263A"},   {7, "\u2022"},   {13, "\u266A"},  {27, "\u2190"},
      {'A', "A"},      {127, "\u2302"}, {128, "\u00C7"}, {176, "\u2591"}, {196, "\u2500"},
      {219, "\u2588"}, {225, "\u00DF"}, {254, "\u25A0"}, {255, "\u00A0"},
  };
  for (const auto& [byte, glyph] : glyphs) {
    EXPECT_EQ(cp437_utf8(byte), glyph) << int(byte);
  }
  EXPECT_EQ(cp437_to_utf8("A\x81"), "A\xC3\xBC");
}

TEST(Cp437, EveryByteShowsAPrintableGlyphOfItsOwn) {
  std::set<std::string> seen;
  for (int byte = 1; byte < 256; ++byte) {
    const std::string glyph = cp437_utf8(static_cast<unsigned char>(byte));
    // No C0 control, no DEL, no C1 control (U+0080 to U+009F).
    const auto first = static_cast<unsigned char>(glyph[0]);
    EXPECT_FALSE(glyph.size() == 1 && (first < 0x20 || first == 0x7F)) << byte;
    EXPECT_FALSE(first == 0xC2 && static_cast<unsigned char>(glyph[1]) < 0xA0) << byte;
    EXPECT_TRUE(seen.insert(glyph).second) << byte << " shares its glyph";
  }
}

}  // namespace
}  // namespace quibol
