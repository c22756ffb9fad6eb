#include "console/screen.h"

#include <algorithm>

#include "base/error.h"

namespace quibol {

Screen::Screen() {
  cells_.fill(Cell{});
}

void Screen::clear() {
  cells_.fill(Cell{' ', attr_});
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
}

void Screen::set_colour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raise(ErrorKind::illegal_argument,
          "colour " + std::to_string(foreground) + " on " + std::to_string(background));
  }
  unsigned attr = attr_;
  attr = (attr & 0x70u) | static_cast<unsigned>(foreground % 16) | (foreground >= 16 ? 0x80u : 0u);
  attr = (attr & 0x8Fu) | (static_cast<unsigned>(background % 8) << 4);
  attr_ = static_cast<unsigned char>(attr);
}

void Screen::move_cursor(int row, int column) {
  if (row < 1 || row > screen_rows || column < 1 || column > screen_columns) {
    raise(ErrorKind::illegal_argument,
          "cursor " + std::to_string(row) + "," + std::to_string(column));
  }
  row_ = row;
  column_ = column;
  // A cursor placed elsewhere takes the next character there, so a scroll
  // still owed for column 80 of the last row is never made.
  wrap_pending_ = false;
}

void Screen::print(const std::string& text) {
  for (char c : text)
    put(static_cast<unsigned char>(c));
}

void Screen::end_line() {
  settle_pending_wrap();
  if (row_ < screen_rows) {
    ++row_;
  } else {
    scroll_up();
  }
  column_ = 1;
}

void Screen::cursor_back() {
  if (wrap_pending_) {
    // The cursor stands just past column 80 of the last row.
    wrap_pending_ = false;
  } else if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = screen_columns;
  }
}

void Screen::put(unsigned char ch) {
  settle_pending_wrap();
  cells_[index(row_, column_)] = Cell{ch, attr_};
  if (column_ < screen_columns) {
    ++column_;
  } else if (row_ < screen_rows) {
    ++row_;
    column_ = 1;
  } else {
    wrap_pending_ = true;
  }
}

void Screen::scroll_up() {
  std::copy(cells_.begin() + screen_columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - screen_columns, cells_.end(), Cell{' ', attr_});
}

void Screen::settle_pending_wrap() {
  if (!wrap_pending_)
    return;
  wrap_pending_ = false;
  scroll_up();
  column_ = 1;
}

}  // namespace quibol
