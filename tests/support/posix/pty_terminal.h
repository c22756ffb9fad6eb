// End-to-end test harness: runs a program in a pseudo-terminal (25x80 unless
// told otherwise) and reads its screen back from a real terminal emulator
// (libvterm). support/piped_run.h runs it with its standard streams on pipes.
//
//   PtyTerminal term({program_path, "/N"}, work_dir, {{"QUIBOL_DRIVE_C", drive}});
//   ASSERT_TRUE(term.wait_for_raw_mode());
//   term.send("y");
//   ASSERT_TRUE(term.wait_for_text(11, 1, "Done!")) << term.screen_text();
//   EXPECT_EQ(term.wait_exit(), 0);
//
// Rows and columns count from 1. Timeouts only bound how long a test waits
// for something that should happen; they never measure speed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "support/environment.h"
#include "support/piped_run.h"

struct VTerm;
struct VTermScreen;

namespace quibol {

// A window's size; the program's own screen is 25x80.
struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

void PrintTo(TerminalSize size, std::ostream* out);

struct TerminalCell {
  char32_t ch = 0;      // 0 for a cell not written since its erase, or a wide glyph's right half
  int foreground = -1;  // palette index (SGR 30-37 give 0-7, 90-97 give 8-15); -1 default;
  int background = -1;  // -2 for a direct RGB colour
  bool blink = false;
  bool bold = false;
};

// A terminal emulator fed with the bytes a program writes.
class VirtualTerminal {
 public:
  // The size unless told otherwise.
  static constexpr int rows = TerminalSize{}.rows;
  static constexpr int columns = TerminalSize{}.columns;

  explicit VirtualTerminal(TerminalSize size = {});
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void feed(std::string_view bytes);
  // The window changes size, as when its user drags its corner.
  void resize(TerminalSize size);
  TerminalSize size() const { return size_; }
  // What the emulator answered to queries since the last call.
  std::string take_replies();

  // The row as UTF-8, trailing blanks removed (unwritten cells count as blanks).
  std::string row_text(int row) const;
  // All rows, each ended by LF; for failure messages.
  std::string screen_text() const;
  bool screen_contains(std::string_view utf8) const;
  // True when the characters from (row, column) on are the given text.
  bool text_at(int row, int column, std::string_view utf8) const;
  TerminalCell cell(int row, int column) const;
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  int bell_count() const { return bells_; }
  // Every byte fed so far.
  const std::string& raw_output() const { return raw_; }

 private:
  friend struct VirtualTerminalCallbacks;

  TerminalSize size_;
  ::VTerm* vt_;
  ::VTermScreen* screen_;
  std::string raw_;
  int bells_ = 0;
  bool cursor_visible_ = true;
};

// A program running in a pseudo-terminal (TERM=xterm-256color) whose output
// goes to a VirtualTerminal. The destructor kills it if it still runs.
class PtyTerminal {
 public:
  // argv[0] is the program's absolute path; an empty cwd keeps the current
  // directory. The settings apply on top of the inherited environment, TERM
  // among them.
  // With ErrorOutput::apart the program's standard error goes to a pipe of
  // its own instead of the terminal, as when an event batch logs it:
  // error_output() has it.
  enum class ErrorOutput { on_terminal, apart };
  explicit PtyTerminal(const std::vector<std::string>& argv, const std::string& cwd = {},
                       const Environment& environment = {}, TerminalSize size = {},
                       ErrorOutput error = ErrorOutput::on_terminal);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Types the bytes (raw: "\r" is Enter, "\x1bOP" is F1).
  void send(std::string_view bytes);
  // Sends the program the signal, as a closing terminal or `kill` would,
  // once the program waits (its main thread asleep: for a key, a pause, a
  // file), as a sysop's Ctrl+C comes while it waits. What it did before the
  // wait, after its last write that the test has seen, is done by then.
  void signal(int signal_number);
  // The window changes size: the emulator's first, then the pseudo-terminal's,
  // which sends the program SIGWINCH.
  void resize(TerminalSize size);
  // Reads the program's output until the condition holds; false when it
  // still does not hold at the timeout or the program has gone.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = default_timeout);
  bool wait_for_text(int row, int column, std::string_view utf8,
                     std::chrono::milliseconds timeout = default_timeout);
  // Waits until the cursor stands at the row and column, shown or hidden.
  // A frame moves the cursor last, so this is also the wait for the whole
  // of the frame that brings it there.
  bool wait_for_cursor(int row, int column, bool visible,
                       std::chrono::milliseconds timeout = default_timeout);
  // Waits until the program has switched echo and line mode off, so that
  // what is typed from now on reaches it as keys.
  bool wait_for_raw_mode(std::chrono::milliseconds timeout = default_timeout);
  // Echo and line mode are off now; after the program has ended, this tells
  // whether it gave the terminal back as it found it.
  bool in_raw_mode() const;
  // Waits for the end of the program, with all its output read: the exit
  // status, 128 plus the signal number for a signal, -1 if it still runs.
  int wait_exit(std::chrono::milliseconds timeout = default_timeout);

  // Once the program has ended: the bytes reach the terminal as what runs
  // on it next (the shell's prompt) writes them, from where the program
  // left the cursor.
  void write_after_exit(std::string_view bytes);

  // What the program wrote to standard error when it is kept apart; whole
  // once wait_exit has returned.
  const std::string& error_output() const { return error_output_; }

  const VirtualTerminal& terminal() const { return terminal_; }
  std::string row_text(int row) const { return terminal_.row_text(row); }
  std::string screen_text() const { return terminal_.screen_text(); }
  bool screen_contains(std::string_view utf8) const { return terminal_.screen_contains(utf8); }
  bool text_at(int row, int column, std::string_view utf8) const {
    return terminal_.text_at(row, column, utf8);
  }
  TerminalCell cell(int row, int column) const { return terminal_.cell(row, column); }
  int cursor_row() const { return terminal_.cursor_row(); }
  int cursor_column() const { return terminal_.cursor_column(); }
  bool cursor_visible() const { return terminal_.cursor_visible(); }
  int bell_count() const { return terminal_.bell_count(); }
  const std::string& raw_output() const { return terminal_.raw_output(); }

 private:
  // Reads what has arrived, waiting at most `wait` for the first bytes.
  void pump(std::chrono::milliseconds wait);
  // Collects the exit status once the program has ended.
  void reap(bool block);

  void read_error_output();

  VirtualTerminal terminal_;
  int error_pipe_ = -1;  // the read end, when standard error is kept apart
  std::string error_output_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool hung_up_ = false;  // every holder of the terminal's slave side has closed it
  std::optional<int> status_;
};

// Feeds a program's terminal output, byte by byte, to a fresh emulator until
// it shows what `shown` looks for: the screen the terminal had at that
// moment of the run. False when it never did.
bool replay_until(const std::string& output, VirtualTerminal& terminal,
                  const std::function<bool(const VirtualTerminal&)>& shown);

// What a program's LF becomes on its way through the terminal: CR LF.
std::string as_the_terminal_gets_it(const std::string& text);

// The characters of UTF-8 text, as a terminal's cells hold them.
std::u32string decode_utf8(std::string_view text);

}  // namespace quibol
