// What the host's endings by a signal or a console event share, whatever
// the host: the drawing thread's frame let out whole first, and the bytes
// that leave the cursor on a fresh line.
#pragma once

#include <cstddef>
#include <string_view>

namespace quibol {

// Stops the drawing thread from beginning another frame and waits for one
// it has begun, for a second at most: a terminal that takes no more bytes
// is not waited for longer. Safe to call from a signal handler.
void end_drawing();

// The bytes of the fresh line set last: the cursor to column 1 of its row
// (an ECMA-48 cursor position), then LF, which a terminal's output
// processing takes to the start of the next line.
struct FreshLineBytes {
  char bytes[24];
  std::size_t size;
};

// Safe to call from a signal handler.
FreshLineBytes fresh_line_bytes();

// The reason line of a run that fails where it can no longer report the
// usual way (the memory gone before an exception could even be made):
// "<speaker>: <why>" and a line end, made without allocating. The reason is
// the failure being thrown when it says one, or else the memory.
struct LastWords {
  char bytes[320];
  std::size_t size;
};
LastWords last_words();

// Who speaks in the last words: the program, then the switch it runs
// ("quibol /R"). Kept without allocating later; a longer name is cut.
void set_last_words_speaker(std::string_view speaker);

}  // namespace quibol
