// The rows of a display file as its plain text shows them, the text that a
// log file or a pipe gets of quibol-view: a line goes on in the next row
// after column 80 (a line of exactly 80 columns is one row), a clear ends
// the row it interrupts and a pause leaves no trace. Each cell keeps the
// attribute it was shown in.
#pragma once

#include <array>

#include "console/screen.h"
#include "textio/text.h"

namespace quibol {

struct Row {
  std::array<unsigned char, screen_columns> chars{};
  std::array<unsigned char, screen_columns> attributes{};
  int size = 0;
};

// The length of a row without its trailing blanks (a NUL shows as one).
int length_without_trailing_blanks(const Row& row);
// The length of a row without the trailing cells that show nothing at all:
// blanks on a black background.
int length_without_unseen_tail(const Row& row);

class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void row(const Row& row) = 0;
};

// Hands each row to the sink whole, once it has ended.
class PlainRows {
 public:
  explicit PlainRows(RowSink& sink) : sink_(sink) {}

  void show(const Text& text, unsigned char attribute);
  void line_end() { end_row(); }
  void clear() {
    if (row_.size > 0)
      end_row();
  }
  // The display file has ended: a row still open is handed on.
  void finish() {
    if (row_.size > 0)
      end_row();
  }

 private:
  void end_row();

  RowSink& sink_;
  Row row_;
};

}  // namespace quibol
