// The terminal as the host has it: the standard streams, what kind of
// output each is, the raw byte stream to a terminal with its window's size,
// and the terminal given back as it was found at every ending, signals and
// console events included.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace quibol {

// The standard streams, as the devices below are given them.
inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// What an output stream is, and so how the screen is shown on it.
enum class OutputKind {
  screen,         // a terminal that understands escape sequences
  dumb_terminal,  // a terminal that does not: on POSIX TERM is "dumb", empty or
                  // unset; on Windows TERM is "dumb"
  plain,          // a log file or a pipe
};

// The size of a terminal's window in character cells; zero when the
// terminal does not tell it.
struct WindowSize {
  int rows = 0;
  int columns = 0;
};

// The raw byte stream to an output and what the host tells about it.
class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;
  // What the output is, as it was when the device was made.
  virtual OutputKind kind() const = 0;
  // Writes every byte, waiting out interruptions and a full terminal buffer.
  // A terminal that has gone away leaves nothing to show things on: what it
  // does not take is lost.
  virtual void write(std::string_view bytes) = 0;
  virtual WindowSize window_size() = 0;
  // Waits at most `timeout_ms` (-1: for ever) for wake() or a change of the
  // window's size; true when the size changed since the last wait. Only the
  // drawing thread waits.
  virtual bool wait(int timeout_ms) = 0;
  virtual void wake() = 0;
  // Starts the thread that draws on the device. An ending by a signal never
  // runs on it, so the ending may wait for a frame it has begun.
  virtual std::thread start_drawing_thread(std::function<void()> body) = 0;
};

// The device for an output stream: one of the standard streams, or (for
// tests) another open descriptor of the host. For a terminal, from now until it is
// destroyed: the output modes a screen needs (on Windows the console's
// virtual-terminal processing and the UTF-8 code page), and the window's
// size followed.
std::unique_ptr<TerminalDevice> make_terminal_device(int stream);

// A frame written on the drawing thread goes out whole before an ending by
// a signal gives the terminal back, and no frame begins once the ending has
// started. Held by the drawing thread around each frame it writes.
class DrawingTurn {
 public:
  DrawingTurn();
  ~DrawingTurn();
  DrawingTurn(const DrawingTurn&) = delete;
  DrawingTurn& operator=(const DrawingTurn&) = delete;
  // False once the ending has started: the frame must not be written.
  bool granted() const { return granted_; }

 private:
  bool granted_;
};

// Where an ending by a signal or a console event leaves the cursor, after
// the terminal's modes are given back, so that what comes next on the
// terminal (the shell's prompt) starts on a line of its own below what the
// program left in view: first to column 1 of `row` unless it is 0, then a
// line end when `line_end` says so.
struct FreshLine {
  int row = 0;
  bool line_end = false;
  bool operator==(const FreshLine&) const = default;
};

// The terminal output keeps the fresh line up to date with what it has
// written; until it first does, the cursor stays where it is. Lock-free, so
// that a signal may come at any moment.
void set_fresh_line_at_ending(FreshLine fresh_line);

// From now on an interrupt (SIGINT, Ctrl+C), a termination (SIGTERM) and a
// hang-up (SIGHUP, the console window closed) end the program at once with
// status 130, 143 and 129, after the terminal is given back so the sysop's
// shell is usable: on `output`, a standard stream of the kind, a screen's
// output modes and, on a screen or a dumb terminal, the fresh line; and the
// keyboard's modes.
void end_on_signals(int output, OutputKind kind);

// From now on every way the program can fail ends with a reason line on
// standard error and exit status `status` (1 unless the program has another
// for its failures), never with a signal or an abort: a write beyond the
// size limit of a file fails as a full disk does (on POSIX the signal
// SIGXFSZ is ignored; the child processes get its default back), and a
// failure that can no longer be reported the usual way gives the terminal
// back as an ending by a signal does, writes last_words()
// (host/signal_ending.h) for `program` and exits with `status`.
void end_every_failure_with_a_reason(std::string_view program, int status = 1);

// Puts back the terminal's output modes on `stream` as an ending does: the
// line wrap, the attributes and the cursor. Safe to call from a signal
// handler.
void restore_tty_output_from_signal(int stream);

}  // namespace quibol
