// The terminal outputs: how the screen model is shown on a terminal that
// takes escape sequences, on a dumb terminal, and in a log file or a pipe.
#pragma once

#include <memory>

#include "console/line_editor.h"
#include "console/screen.h"
#include "host/terminal.h"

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
  // A line prompt's editor took a key and made the edit on the screen:
  // shows the screen as present does, except for the Enter that completes
  // the entry, which the next refresh shows. An output that shows the
  // screen only at questions may echo the edit instead.
  virtual void entry_edited(const Screen& screen, const EntryEdit& edit) {
    if (!edit.complete)
      present(screen);
  }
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

// The output for the kind: make_tty_output for a screen; for a log file or
// a pipe nothing until the end, then the final screen as plain UTF-8 text;
// and for a dumb terminal that plain output, which also shows each
// question's screen as plain text before the program waits for the answer
// and echoes what a line prompt's editor does: each character taken as its
// glyph, each one rubbed out as backspace, blank, backspace, and the
// entry's end as a line end after what was echoed.
std::unique_ptr<TerminalOutput> make_output(std::unique_ptr<TerminalDevice> device);

// ECMA-48 output to a terminal: one write per refresh, only the cells that
// changed, no alternate screen, the terminal's own line wrap off while the
// program draws. What does not fit the terminal's window is left out, and a
// change of the window's size draws the screen again. A progress refresh
// that was skipped is made up when its moment comes, even while the program
// is busy or blocked elsewhere.
std::unique_ptr<TerminalOutput> make_tty_output(std::unique_ptr<TerminalDevice> device);

}  // namespace quibol
