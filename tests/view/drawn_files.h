// Display files drawn for the tests of the formats against their readers:
// every attribute, the blink bit, @CLS@, long lines and every byte that can
// stand in a line's text. Each fills the terminal view's screen at most
// once after its last @CLS@, so that the final screen shows all of it.
#pragma once

#include <string>
#include <vector>

namespace quibol {

struct DrawnFile {
  const char* what;
  std::string content;
  // A line of exactly 80 columns and its line end leave an empty row after
  // it on the PC and on a board, not in the plain text or on a terminal
  // that waits with its wrap.
  bool has_full_rows = false;
  // A clear in a background other than black, which only a terminal that
  // erases in the background of the moment shows.
  bool clears_in_colour = false;
};

std::vector<DrawnFile> drawn_files();

// The bytes a caller's terminal acts on instead of showing their glyphs,
// which the code page 437 formats write as blanks.
bool is_acted_on(unsigned char byte);

}  // namespace quibol
