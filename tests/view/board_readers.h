// Small readers of the formats that boards read, written from those
// formats' documentation, not from the writers: each shows the bytes on a
// screen of 80x25 as a board's caller sees them, for a test to compare with
// the terminal view, cell for cell.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"
#include "view/display_file.h"

namespace quibol {

// Synchronet's Ctrl-A codes: Ctrl-A and K, R, G, Y, B, M, C or W (either
// case) set the foreground's colour and keep its brightness; H makes it
// bright, I sets the blink bit, N the normal attribute (light grey on black),
// 0 to 7 the background; L clears the screen, P pauses, A is a Ctrl-A shown
// as it is; any other operand does nothing here. Synchronet's @FIRST@ and
// @SYSOP@ are the names.
Screen read_ctrl_a(std::string_view bytes, const CallerNames& names);

// Pipe codes: "|" and two digits 00 to 15 set the foreground and keep the
// background and the blink bit, 16 to 23 the background with the blink bit
// off, 24 to 31 the background with the blink bit on; |CL clears the screen
// and |PA pauses. Any other "|" shows as it stands.
Screen read_pipe(std::string_view bytes);

// The terminal view of a display file: the console's screen as quibol-view
// leaves it.
Screen terminal_view(std::string_view display_file, const CallerNames& names);

}  // namespace quibol
