#include "console/terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <time.h>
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
// DECAWM: with the terminal's own wrap off, a glyph in a window's last
// column can never push the rest of the screen down a row.
constexpr const char* wrap_off = "\x1b[?7l";
constexpr const char* wrap_on = "\x1b[?7h";
constexpr const char* erase_all = "\x1b[2J";

// The drawing thread and a signal ending never write at once: the ending
// waits for a frame the thread has begun, and the thread begins none once
// the ending has started. Lock-free, so the handler may use them.
std::atomic<bool> drawer_writing{false};
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// SIGWINCH sets the flag and wakes the drawing thread of the output that
// follows the terminal's window through its pipe.
std::atomic<bool> window_changed{false};
std::atomic<int> window_change_wake_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_window_change(int) {
  const int saved_errno = errno;
  window_changed.store(true);
  const int fd = window_change_wake_fd.load();
  if (fd >= 0) {
    const char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

// The drawing thread's permission to write one frame.
class DrawerTurn {
 public:
  DrawerTurn() {
    drawer_writing.store(true);
    granted_ = !ending.load();
    if (!granted_)
      drawer_writing.store(false);
  }
  ~DrawerTurn() { drawer_writing.store(false); }
  DrawerTurn(const DrawerTurn&) = delete;
  DrawerTurn& operator=(const DrawerTurn&) = delete;
  bool granted() const { return granted_; }

 private:
  bool granted_;
};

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

// A pipe that wakes the drawing thread; neither end is handed to child
// processes, and neither ever blocks.
struct WakePipe {
  WakePipe() {
    int fds[2];
    if (::pipe(fds) != 0)
      throw std::system_error(errno, std::generic_category(), "the drawing thread's pipe");
    for (int fd : fds) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    read_end = fds[0];
    write_end = fds[1];
  }
  ~WakePipe() {
    ::close(read_end);
    ::close(write_end);
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  void wake() const {
    const char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(write_end, &byte, 1);
  }

  // Waits for a wake-up, at most `timeout_ms` (-1: for ever), and takes
  // every wake-up waiting.
  void wait(int timeout_ms) const {
    pollfd readable{read_end, POLLIN, 0};
    ::poll(&readable, 1, timeout_ms);
    char bytes[64];
    while (::read(read_end, bytes, sizeof bytes) > 0) {
    }
  }

  int read_end;
  int write_end;
};

bool is_blank(unsigned char ch) {
  return ch == ' ' || ch == 0;
}

// The last of the first `rows` rows that holds a character that shows; 0
// when none does.
int last_row_in_use(const Screen& screen, int rows) {
  for (int row = rows; row >= 1; --row) {
    for (int column = 1; column <= screen_columns; ++column) {
      if (!is_blank(screen.cell(row, column).ch))
        return row;
    }
  }
  return 0;
}

class TtyOutput : public TerminalOutput {
 public:
  explicit TtyOutput(int fd) : fd_(fd), follows_window_(::isatty(fd) == 1) {
    // The signals wait while the output is set up. A resize can then not
    // fall between reading the window's size and the handler taking over,
    // and the drawing thread starts with them blocked for good: they go to
    // the program's own thread, so an ending never waits for a frame of its
    // own thread, and a resize's handler never runs while the pipe it writes
    // to is closed.
    sigset_t held, previous;
    sigemptyset(&held);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH})
      sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    if (follows_window_) {
      window_change_wake_fd.store(wake_.write_end);
      struct sigaction action {};
      action.sa_handler = note_window_change;
      sigemptyset(&action.sa_mask);
      // The program's own reads, writes and waits go on where the signal
      // found them.
      action.sa_flags = SA_RESTART;
      ::sigaction(SIGWINCH, &action, &previous_window_action_);
    }
    window_ = window_of(fd);
    try {
      drawer_ = std::thread([this] { run_drawer(); });
    } catch (...) {
      stop_following_window();
      ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      throw;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  ~TtyOutput() override {
    stop_drawer();
    stop_following_window();
  }

  TtyOutput(const TtyOutput&) = delete;
  TtyOutput& operator=(const TtyOutput&) = delete;

  void present(const Screen& screen) override {
    const std::lock_guard lock(mutex_);
    draw(screen);
    last_progress_.reset();
  }

  void progress(const Screen& screen) override {
    const std::lock_guard lock(mutex_);
    const SteadyClock::time_point now = SteadyClock::now();
    if (shown_ && last_progress_ && now - *last_progress_ < progress_interval) {
      // Too soon to draw again: the drawing thread shows the newest screen
      // once the interval is over, unless the program shows one first.
      wanted_ = screen;
      if (!behind_) {
        behind_ = true;
        wake_.wake();
      }
      return;
    }
    draw(screen);
    last_progress_ = now;
  }

  void bell() override {
    const std::lock_guard lock(mutex_);
    write_all(fd_, "\a");
  }

  void invalidate() override {
    const std::lock_guard lock(mutex_);
    shown_.reset();
  }

  void finish(const Screen& screen) override {
    // Nothing is drawn after the final screen.
    stop_drawer();
    const std::lock_guard lock(mutex_);
    Screen final_screen = screen;
    final_screen.set_cursor_visible(true);
    write_all(fd_, update_to(final_screen) + wrap_on + reset_attributes);
    shown_ = final_screen;
  }

  void leave_room_below() override {
    const std::lock_guard lock(mutex_);
    const int last = shown_ ? last_row_in_use(*shown_, window_.rows) : 0;
    std::string bytes;
    if (last < window_.rows) {
      append_position(bytes, last + 1, 1);
    } else {
      // The screen fills the window: what follows scrolls it up.
      append_position(bytes, window_.rows, 1);
      bytes += "\r\n";
    }
    write_all(fd_, bytes);
  }

 private:
  using SteadyClock = std::chrono::steady_clock;
  // About one frame of a 25 Hz display: marks changing faster than this
  // could not be seen anyway.
  static constexpr std::chrono::milliseconds progress_interval{40};

  // The bytes from what the terminal shows to the screen; the first of
  // them turn the terminal's own wrap off.
  std::string update_to(const Screen& screen) {
    std::string bytes = wrap_turned_off_ ? "" : wrap_off;
    wrap_turned_off_ = true;
    return bytes + render_update(shown_ ? &*shown_ : nullptr, screen, window_);
  }

  void draw(const Screen& screen, const std::string& lead = {}) {
    write_all(fd_, lead + update_to(screen));
    shown_ = screen;
    wanted_ = screen;
    behind_ = false;
  }

  void stop_following_window() {
    if (!follows_window_)
      return;
    window_change_wake_fd.store(-1);
    ::sigaction(SIGWINCH, &previous_window_action_, nullptr);
  }

  void stop_drawer() {
    if (!drawer_.joinable())
      return;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.wake();
    drawer_.join();
  }

  // Sleeps until a skipped progress is due or something wakes it: a newly
  // skipped progress, a resize, the end.
  void run_drawer() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      int timeout_ms = -1;
      if (behind_) {
        const auto left = *last_progress_ + progress_interval - SteadyClock::now();
        timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
            std::chrono::ceil<std::chrono::milliseconds>(left).count(), 0));
      }
      lock.unlock();
      wake_.wait(timeout_ms);
      lock.lock();
      if (stopping_)
        return;
      const bool resized = follows_window_ && window_changed.exchange(false);
      const SteadyClock::time_point now = SteadyClock::now();
      const bool due = behind_ && now - *last_progress_ >= progress_interval;
      if (!resized && !due)
        continue;
      const DrawerTurn turn;
      if (!turn.granted())
        return;
      if (resized) {
        window_ = window_of(fd_);
        // The terminal may have moved or rewrapped what it showed: it is
        // cleared and the whole screen drawn again.
        if (wanted_) {
          shown_.reset();
          draw(Screen(*wanted_), std::string(reset_attributes) + erase_all);
        }
      }
      if (due && behind_) {
        draw(Screen(*wanted_));
        last_progress_ = now;
      }
    }
  }

  int fd_;
  const bool follows_window_;  // fd is a terminal whose size changes are followed
  struct sigaction previous_window_action_ {};
  WakePipe wake_;

  std::mutex mutex_;  // guards everything below, and every write to fd_
  Window window_;
  std::optional<Screen> shown_;   // what the terminal shows; empty when unknown
  std::optional<Screen> wanted_;  // the newest screen handed over
  bool behind_ = false;           // wanted_ is a progress screen not drawn yet
  std::optional<SteadyClock::time_point> last_progress_;  // none since the last present
  bool wrap_turned_off_ = false;
  bool stopping_ = false;
  std::thread drawer_;
};

class PlainOutput : public TerminalOutput {
 public:
  PlainOutput(int fd, bool shows_questions) : fd_(fd), shows_questions_(shows_questions) {}
  void present(const Screen&) override {}
  void progress(const Screen&) override {}
  void question(const Screen& screen) override {
    if (shows_questions_)
      write_all(fd_, plain_screen_text(screen));
  }
  void bell() override {}
  void invalidate() override {}
  void finish(const Screen& screen) override { write_all(fd_, plain_screen_text(screen)); }

 private:
  int fd_;
  bool shows_questions_;
};

}  // namespace

OutputKind output_kind(int fd) {
  if (::isatty(fd) != 1)
    return OutputKind::plain;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0)
    return OutputKind::dumb_terminal;
  return OutputKind::screen;
}

std::unique_ptr<TerminalOutput> make_output(int fd, OutputKind kind) {
  switch (kind) {
    case OutputKind::screen:
      return make_tty_output(fd);
    case OutputKind::dumb_terminal:
      return std::make_unique<PlainOutput>(fd, true);
    case OutputKind::plain:
      break;
  }
  return make_plain_output(fd);
}

std::unique_ptr<TerminalOutput> make_tty_output(int fd) {
  return std::make_unique<TtyOutput>(fd);
}

std::unique_ptr<TerminalOutput> make_plain_output(int fd) {
  return std::make_unique<PlainOutput>(fd, false);
}

std::string plain_screen_text(const Screen& screen) {
  const int last_row = last_row_in_use(screen, screen_rows);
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

Window window_of(int fd) {
  Window window;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    window.rows = std::min<int>(size.ws_row, screen_rows);
    window.columns = std::min<int>(size.ws_col, screen_columns);
  }
  return window;
}

std::string render_update(const Screen* before, const Screen& after, Window window) {
  std::string out;
  // Where the terminal's cursor stands; row 0 when unknown, as after a
  // glyph in the window's last column, which leaves it there or waiting to
  // wrap.
  constexpr std::pair unknown{0, 0};
  const auto cursor_of = [&](const Screen& screen) {
    return std::pair{std::min(screen.cursor_row(), window.rows),
                     std::min(screen.cursor_column(), window.columns)};
  };
  std::pair at = unknown;
  if (before)
    at = cursor_of(*before);
  std::optional<unsigned char> attributes;

  for (int row = 1; row <= window.rows; ++row) {
    for (int column = 1; column <= window.columns; ++column) {
      const Cell& cell = after.cell(row, column);
      if (before && before->cell(row, column) == cell)
        continue;
      if (at != std::pair{row, column})
        append_position(out, row, column);
      if (attributes != cell.attr)
        append_attributes(out, cell.attr);
      attributes = cell.attr;
      out += cp437_utf8(cell.ch);
      at = column < window.columns ? std::pair{row, column + 1} : unknown;
    }
  }

  const bool drawn = !out.empty();
  const std::pair cursor = cursor_of(after);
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
  static constexpr char restore[] = "\x1b[?7h\x1b[0m\x1b[?25h";
  // write() is async-signal-safe; whatever did not go out is lost with the terminal.
  [[maybe_unused]] const ssize_t written = ::write(fd, restore, sizeof restore - 1);
}

namespace {

int signal_tty_output_fd = -1;

extern "C" void end_on_signal(int signal_number) {
  ending.store(true);
  // A frame the drawing thread has begun goes out whole before the modes
  // are put back; a terminal that takes no more bytes is not waited for
  // longer than a second.
  for (int waits = 0; drawer_writing.load() && waits < 200; ++waits) {
    const timespec moment{0, 5'000'000};
    ::nanosleep(&moment, nullptr);
  }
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
