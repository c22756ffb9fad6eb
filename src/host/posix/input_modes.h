// The keyboard's terminal modes, put back by the signal ending of the
// terminal output as well as by the keyboard itself.
#pragma once

namespace quibol {

// Safe to call from a signal handler.
void restore_tty_input_from_signal();

}  // namespace quibol
