// Terminal output seam: shows the screen model on the host.
#pragma once

#include <memory>
#include <string>

#include "console/screen.h"

namespace quibol {

class TerminalOutput {
 public:
  virtual ~TerminalOutput() = default;
  // Shows the screen as it stands; called whenever the program is about to
  // wait (for a key, a pause, a beep or a child process).
  virtual void present(const Screen& screen) = 0;
  // Shows progress: like present, but may skip a refresh when the last
  // progress refresh was only moments ago, so a fast loop does not flood
  // the terminal. The first progress after any other refresh is shown.
  virtual void progress(const Screen& screen) = 0;
  // A question waits for its answer: shows the screen as present does. An
  // output that shows nothing else while the program runs may still show
  // the question to someone who has to answer it.
  virtual void question(const Screen& screen) { present(screen); }
  // The speaker beep.
  virtual void bell() = 0;
  // Something else (a child process) may have written to the terminal: the
  // next present draws every cell again.
  virtual void invalidate() = 0;
  // The program ends: the final screen stays in view and the terminal is
  // given back as it was found.
  virtual void finish(const Screen& screen) = 0;
  // After finish, when something more is to be written to the terminal (on
  // standard error): the cursor goes to the start of the line below what the
  // screen holds, so that it stands under what the program left in view.
  virtual void leave_room_below() {}
};

// What an output file descriptor is, and so how the screen is shown on it.
enum class OutputKind {
  screen,         // a terminal that understands escape sequences
  dumb_terminal,  // a terminal that does not: TERM is "dumb", empty or unset
  plain,          // a log file or a pipe
};

OutputKind output_kind(int fd);

// The output for the kind: make_tty_output for a screen, make_plain_output
// for a log file, and for a dumb terminal the plain output that also shows
// each question's screen as plain text before the program waits for the
// answer.
std::unique_ptr<TerminalOutput> make_output(int fd, OutputKind kind);

// ECMA-48 output to a terminal: one write per refresh, only the cells that
// changed, no alternate screen, the terminal's own line wrap off while the
// program draws. What does not fit the terminal's window is left out, and a
// resize (SIGWINCH, when fd is a terminal) draws the screen again. A
// progress refresh that was skipped is made up when its moment comes, even
// while the program is busy or blocked elsewhere.
std::unique_ptr<TerminalOutput> make_tty_output(int fd);

// For a log file or a pipe: nothing until the end, then the final screen as
// plain UTF-8 text.
std::unique_ptr<TerminalOutput> make_plain_output(int fd);

// The final screen as plain text: rows 1 to the last row holding a non-blank
// character, trailing blanks removed, each ended by LF; empty for an empty
// screen.
std::string plain_screen_text(const Screen& screen);

// The part of the screen, from its top left corner, that a terminal window
// has room for.
struct Window {
  int rows = screen_rows;
  int columns = screen_columns;
};

// The window of the terminal on fd, at most the whole screen; the whole
// screen when fd does not tell its size.
Window window_of(int fd);

// The bytes that bring a terminal showing `before` to `after` (all cells when
// `before` is null), including cursor position and visibility. Only the
// cells inside the window are written; a cursor outside it is put at the
// window's edge.
std::string render_update(const Screen* before, const Screen& after, Window window = {});

// Puts back the terminal modes of the output fd; safe to call from a signal
// handler (it only writes a fixed sequence).
void restore_tty_output_from_signal(int fd);

// From now on SIGINT, SIGTERM and SIGHUP end the program at once with status
// 128 plus the signal, after the terminal is given back so the sysop's shell
// is usable: the output modes on `tty_output_fd` (-1 when the output is not
// a terminal) and the keyboard's.
void end_on_signals(int tty_output_fd);

}  // namespace quibol
