#include "console/render.h"

#include <optional>
#include <utility>

#include "base/cp437.h"

namespace quibol {

namespace {

void append_position(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A full SGR, so the result never depends on what the terminal had before.
void append_attributes(std::string& out, unsigned char attr) {
  const int foreground = foreground_of(attr);
  out += "\x1b[0;";
  if (blinks(attr))
    out += "5;";
  out += std::to_string((foreground >= 8 ? 90 : 30) + ansi_colour_of(foreground)) + ";" +
         std::to_string(40 + ansi_colour_of(background_of(attr))) + "m";
}

bool is_blank(unsigned char ch) {
  return ch == ' ' || ch == 0;
}

}  // namespace

std::string ecma48::cursor_to(int row, int column) {
  std::string bytes;
  append_position(bytes, row, column);
  return bytes;
}

int last_row_in_use(const Screen& screen, int rows) {
  for (int row = rows; row >= 1; --row) {
    for (int column = 1; column <= screen_columns; ++column) {
      if (!is_blank(screen.cell(row, column).ch))
        return row;
    }
  }
  return 0;
}

std::string plain_screen_text(const Screen& screen) {
  const int last_row = last_row_in_use(screen, screen_rows);
  std::string out;
  for (int row = 1; row <= last_row; ++row) {
    int end = screen_columns;
    while (end > 0 && is_blank(screen.cell(row, end).ch))
      --end;
    for (int column = 1; column <= end; ++column) {
      out += cp437_utf8(screen.cell(row, column).ch);
    }
    out.push_back('\n');
  }
  return out;
}

std::string render_update(const Screen* before, const Screen& after, Window window) {
  std::string out;
  // Where the terminal's cursor stands; row 0 when unknown, as after a
  // glyph in the window's last column, which leaves it there or waiting to
  // wrap.
  constexpr std::pair unknown{0, 0};
  const auto cursor_of = [&](const Screen& screen) {
    return std::pair{std::min(screen.cursor_row(), window.rows),
                     std::min(screen.cursor_column(), window.columns)};
  };
  std::pair at = unknown;
  if (before)
    at = cursor_of(*before);
  std::optional<unsigned char> attributes;

  for (int row = 1; row <= window.rows; ++row) {
    for (int column = 1; column <= window.columns; ++column) {
      const Cell& cell = after.cell(row, column);
      if (before && before->cell(row, column) == cell)
        continue;
      if (at != std::pair{row, column})
        append_position(out, row, column);
      if (attributes != cell.attr)
        append_attributes(out, cell.attr);
      attributes = cell.attr;
      out += cp437_utf8(cell.ch);
      at = column < window.columns ? std::pair{row, column + 1} : unknown;
    }
  }

  const bool drawn = !out.empty();
  const std::pair cursor = cursor_of(after);
  if (at != cursor)
    append_position(out, cursor.first, cursor.second);
  const bool visibility_changes = !before || before->cursor_visible() != after.cursor_visible();
  if (!after.cursor_visible()) {
    if (visibility_changes)
      out = ecma48::hide_cursor + out;
  } else if (drawn) {
    // A visible cursor would flicker across the screen while the cells are drawn.
    out = ecma48::hide_cursor + out + ecma48::show_cursor;
  } else if (visibility_changes) {
    out += ecma48::show_cursor;
  }
  return out;
}

}  // namespace quibol
