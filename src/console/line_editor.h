// The line prompt's editor: state plus a feed function, so keys from a pipe
// and from a terminal drive the same code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/screen.h"

namespace quibol {

inline constexpr std::size_t max_entry_length = 255;

// What one key did to the entry; the screen already shows it. A key the
// editor ignores does nothing.
struct EntryEdit {
  // Enter: the entry is complete.
  bool complete = false;
  // The character appended (0 for a key without a character code).
  std::optional<unsigned char> appended;
  // The characters removed from the end of the entry, each cell blanked.
  std::size_t rubbed_out = 0;
};

class LineEditor {
 public:
  explicit LineEditor(Screen& screen) : screen_(screen) {}
  // Applies one key (as the keyboard gives it) to the entry and the screen.
  EntryEdit feed(const std::string& key);
  const std::string& entry() const { return entry_; }

 private:
  void rub_out(EntryEdit& edit);

  Screen& screen_;
  std::string entry_;
};

// The answer of a line prompt: the first field of the entry (leading blanks,
// tabs and LFs skipped; a quoted text up to its closing quote; else up to the
// first comma).
std::string first_field(const std::string& entry);

}  // namespace quibol
