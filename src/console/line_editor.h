// The line prompt's editor: state plus a feed function, so keys from a pipe
// and from a terminal drive the same code.
#pragma once

#include <string>

#include "console/screen.h"

namespace quibol {

inline constexpr std::size_t max_entry_length = 255;

class LineEditor {
 public:
  explicit LineEditor(Screen& screen) : screen_(screen) {}
  // Applies one key (as the keyboard gives it) to the entry and the screen.
  // Returns true when the key was Enter and the entry is complete.
  bool feed(const std::string& key);
  const std::string& entry() const { return entry_; }

 private:
  void rub_out();

  Screen& screen_;
  std::string entry_;
};

// The answer of a line prompt: the first field of the entry (leading blanks,
// tabs and LFs skipped; a quoted text up to its closing quote; else up to the
// first comma).
std::string first_field(const std::string& entry);

}  // namespace quibol
