// The renderer: the bytes that show the 80x25 screen model on a terminal
// that takes ECMA-48 sequences, and the plain text of the final screen for
// a log file or a pipe. Pure: the host's terminal outputs write what it
// makes.
#pragma once

#include <string>

#include "console/screen.h"

namespace quibol {

// The part of the screen, from its top left corner, that a terminal window
// has room for.
struct Window {
  int rows = screen_rows;
  int columns = screen_columns;
};

// The bytes that bring a terminal showing `before` to `after` (all cells when
// `before` is null), including cursor position and visibility. Only the
// cells inside the window are written; a cursor outside it is put at the
// window's edge.
std::string render_update(const Screen* before, const Screen& after, Window window = {});

// The final screen as plain text: rows 1 to the last row holding a non-blank
// character, trailing blanks removed, each ended by LF; empty for an empty
// screen.
std::string plain_screen_text(const Screen& screen);

// The last of the first `rows` rows that holds a character that shows; 0
// when none does.
int last_row_in_use(const Screen& screen, int rows);

// The sequences a terminal output writes around the rendered cells.
namespace ecma48 {
inline constexpr const char* hide_cursor = "\x1b[?25l";
inline constexpr const char* show_cursor = "\x1b[?25h";
inline constexpr const char* reset_attributes = "\x1b[0m";
// DECAWM: with the terminal's own wrap off, a glyph in a window's last
// column can never push the rest of the screen down a row.
inline constexpr const char* wrap_off = "\x1b[?7l";
inline constexpr const char* wrap_on = "\x1b[?7h";
inline constexpr const char* erase_all = "\x1b[2J";
inline constexpr const char* erase_to_line_end = "\x1b[K";
// Cursor to the row and column, counting from 1.
std::string cursor_to(int row, int column);
}  // namespace ecma48

}  // namespace quibol
