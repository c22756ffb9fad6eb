#include "console/terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

#include <poll.h>
#include <unistd.h>

#include "console/cp437.h"
#include "console/keyboard.h"

namespace quibol {

namespace {

// The PC palette orders its colours blue-green-red, ECMA-48 red-green-blue.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr const char* hide_cursor = "\x1b[?25l";
constexpr const char* show_cursor = "\x1b[?25h";
constexpr const char* reset_attributes = "\x1b[0m";

void append_position(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A full SGR, so the result never depends on what the terminal had before.
void append_attributes(std::string& out, unsigned char attr) {
  const int foreground = foreground_of(attr);
  out += "\x1b[0;";
  if (blinks(attr))
    out += "5;";
  out += std::to_string((foreground >= 8 ? 90 : 30) + ansi_of_pc[foreground & 7]) + ";" +
         std::to_string(40 + ansi_of_pc[background_of(attr)]) + "m";
}

// Writes everything, retrying after interruptions and a full terminal
// buffer. A terminal that has gone away leaves nothing to show things on.
void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, -1);
    } else {
      return;
    }
  }
}

class TtyOutput : public TerminalOutput {
 public:
  explicit TtyOutput(int fd) : fd_(fd) {}

  void present(const Screen& screen) override {
    draw(screen);
    last_progress_.reset();
  }

  void progress(const Screen& screen) override {
    const SteadyClock::time_point now = SteadyClock::now();
    if (shown_ && last_progress_ && now - *last_progress_ < progress_interval)
      return;
    draw(screen);
    last_progress_ = now;
  }

  void bell() override { write_all(fd_, "\a"); }

  void invalidate() override { shown_.reset(); }

  void finish(const Screen& screen) override {
    Screen final_screen = screen;
    final_screen.set_cursor_visible(true);
    write_all(fd_, render_update(shown_ ? &*shown_ : nullptr, final_screen) + reset_attributes);
    shown_ = final_screen;
  }

 private:
  using SteadyClock = std::chrono::steady_clock;
  // About one frame of a 25 Hz display: marks changing faster than this
  // could not be seen anyway.
  static constexpr std::chrono::milliseconds progress_interval{40};

  void draw(const Screen& screen) {
    write_all(fd_, render_update(shown_ ? &*shown_ : nullptr, screen));
    shown_ = screen;
  }

  int fd_;
  std::optional<Screen> shown_;  // what the terminal shows; empty when unknown
  std::optional<SteadyClock::time_point> last_progress_;  // none since the last present
};

class PlainOutput : public TerminalOutput {
 public:
  explicit PlainOutput(int fd) : fd_(fd) {}
  void present(const Screen&) override {}
  void progress(const Screen&) override {}
  void bell() override {}
  void invalidate() override {}
  void finish(const Screen& screen) override { write_all(fd_, plain_screen_text(screen)); }

 private:
  int fd_;
};

bool is_blank(unsigned char ch) {
  return ch == ' ' || ch == 0;
}

}  // namespace

std::unique_ptr<TerminalOutput> make_tty_output(int fd) {
  return std::make_unique<TtyOutput>(fd);
}

std::unique_ptr<TerminalOutput> make_plain_output(int fd) {
  return std::make_unique<PlainOutput>(fd);
}

std::string plain_screen_text(const Screen& screen) {
  int last_row = 0;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      if (!is_blank(screen.cell(row, column).ch)) {
        last_row = row;
        break;
      }
    }
  }
  std::string out;
  for (int row = 1; row <= last_row; ++row) {
    int end = screen_columns;
    while (end > 0 && is_blank(screen.cell(row, end).ch))
      --end;
    for (int column = 1; column <= end; ++column) {
      out += cp437_utf8(screen.cell(row, column).ch);
    }
    out.push_back('\n');
  }
  return out;
}

std::string render_update(const Screen* before, const Screen& after) {
  std::string out;
  // Where the terminal's cursor stands; row 0 when unknown, as after a
  // glyph in column 80, which leaves it waiting to wrap.
  constexpr std::pair unknown{0, 0};
  std::pair at = unknown;
  if (before)
    at = std::pair{before->cursor_row(), before->cursor_column()};
  std::optional<unsigned char> attributes;

  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& cell = after.cell(row, column);
      if (before && before->cell(row, column) == cell)
        continue;
      if (at != std::pair{row, column})
        append_position(out, row, column);
      if (attributes != cell.attr)
        append_attributes(out, cell.attr);
      attributes = cell.attr;
      out += cp437_utf8(cell.ch);
      at = column < screen_columns ? std::pair{row, column + 1} : unknown;
    }
  }

  const bool drawn = !out.empty();
  const std::pair cursor{after.cursor_row(), after.cursor_column()};
  if (at != cursor)
    append_position(out, cursor.first, cursor.second);
  const bool visibility_changes = !before || before->cursor_visible() != after.cursor_visible();
  if (!after.cursor_visible()) {
    if (visibility_changes)
      out = hide_cursor + out;
  } else if (drawn) {
    // A visible cursor would flicker across the screen while the cells are drawn.
    out = hide_cursor + out + show_cursor;
  } else if (visibility_changes) {
    out += show_cursor;
  }
  return out;
}

void restore_tty_output_from_signal(int fd) {
  static constexpr char restore[] = "\x1b[0m\x1b[?25h";
  // write() is async-signal-safe; whatever did not go out is lost with the terminal.
  [[maybe_unused]] const ssize_t written = ::write(fd, restore, sizeof restore - 1);
}

namespace {

int signal_tty_output_fd = -1;

extern "C" void end_on_signal(int signal_number) {
  if (signal_tty_output_fd >= 0)
    restore_tty_output_from_signal(signal_tty_output_fd);
  restore_tty_input_from_signal();
  _exit(128 + signal_number);
}

}  // namespace

void end_on_signals(int tty_output_fd) {
  signal_tty_output_fd = tty_output_fd;
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal_number, &action, nullptr);
}

}  // namespace quibol
