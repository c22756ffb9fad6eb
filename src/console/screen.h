// The 80x25 PC text screen the program draws on. Every console operation is
// applied here first; the terminal outputs only show this model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quibol {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

// Colour attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  bool operator==(const Cell&) const = default;
};

inline int foreground_of(unsigned char attr) {
  return attr & 0x0F;
}
inline int background_of(unsigned char attr) {
  return (attr >> 4) & 0x07;
}
inline bool blinks(unsigned char attr) {
  return (attr & 0x80) != 0;
}

// The ECMA-48 colour (0-7: black, red, green, yellow, blue, magenta, cyan,
// white) of a PC colour's low three bits: the PC orders its colours
// blue-green-red, ECMA-48 red-green-blue.
inline int ansi_colour_of(int pc_colour) {
  constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi_of_pc[pc_colour & 7];
}

class Screen {
 public:
  Screen();

  // Rows and columns count from 1.
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  unsigned char colour() const { return attr_; }
  bool cursor_visible() const { return cursor_visible_; }

  // Every cell becomes a blank in the current colour; cursor to 1,1.
  void clear();
  // Foreground 0-31 (16-31 blink), background 0-15 (taken modulo 8).
  // Out of range raises illegal-argument.
  void set_colour(int foreground, int background);
  // Row 1-25, column 1-80; out of range raises illegal-argument.
  void move_cursor(int row, int column);
  // Each byte shows its glyph; wraps after column 80 and scrolls at the bottom.
  void print(const std::string& text);
  // Cursor to column 1 of the next row, scrolling on row 25.
  void end_line();
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  // Moves the cursor one cell back (from column 1 to column 80 of the row above).
  void cursor_back();

 private:
  static int index(int row, int column) { return (row - 1) * screen_columns + (column - 1); }
  void put(unsigned char ch);
  void scroll_up();
  void settle_pending_wrap();

  std::array<Cell, screen_rows * screen_columns> cells_;
  int row_ = 1;
  int column_ = 1;
  // The last character went into column 80 of row 25; the scroll waits for
  // the next character or line end.
  bool wrap_pending_ = false;
  unsigned char attr_ = 0x07;
  bool cursor_visible_ = false;
};

}  // namespace quibol
