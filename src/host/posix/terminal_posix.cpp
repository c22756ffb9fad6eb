#include "host/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/posix/errors_posix.h"
#include "host/posix/input_modes.h"
#include "host/signal_ending.h"

namespace quibol {

namespace {

// SIGWINCH sets the flag and wakes the drawing thread of the device that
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

// The signals that the drawing thread never takes.
sigset_t drawer_blocked_signals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH})
    sigaddset(&held, signal_number);
  return held;
}

// A pipe that wakes the drawing thread; neither end is handed to child
// processes, and neither ever blocks.
struct WakePipe {
  WakePipe() {
    int fds[2];
    if (::pipe(fds) != 0)
      raise_errno(errno, "", "make the pipe that wakes the thread drawing the screen");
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

// What the output on `stream` is, and so how the screen is shown on it.
OutputKind output_kind(int stream) {
  if (::isatty(stream) != 1)
    return OutputKind::plain;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0)
    return OutputKind::dumb_terminal;
  return OutputKind::screen;
}

class PosixTerminalDevice : public TerminalDevice {
 public:
  explicit PosixTerminalDevice(int fd)
      : fd_(fd), kind_(output_kind(fd)), follows_window_(::isatty(fd) == 1) {
    if (!follows_window_)
      return;
    // Only a terminal is drawn on by a thread of its own, woken through a
    // pipe: a log file or a pipe costs no descriptor for it.
    wake_.emplace();
    // The handler takes over before anyone reads the window's size, so no
    // resize can fall between the two unseen.
    window_change_wake_fd.store(wake_->write_end);
    struct sigaction action {};
    action.sa_handler = note_window_change;
    sigemptyset(&action.sa_mask);
    // The program's own reads, writes and waits go on where the signal
    // found them.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, &previous_window_action_);
  }

  ~PosixTerminalDevice() override {
    if (!follows_window_)
      return;
    window_change_wake_fd.store(-1);
    ::sigaction(SIGWINCH, &previous_window_action_, nullptr);
  }

  PosixTerminalDevice(const PosixTerminalDevice&) = delete;
  PosixTerminalDevice& operator=(const PosixTerminalDevice&) = delete;

  OutputKind kind() const override { return kind_; }

  void write(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        pollfd writable{fd_, POLLOUT, 0};
        ::poll(&writable, 1, -1);
      } else {
        return;
      }
    }
  }

  WindowSize window_size() override {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) != 0)
      return {};
    return {size.ws_row, size.ws_col};
  }

  bool wait(int timeout_ms) override {
    wake_->wait(timeout_ms);
    return window_changed.exchange(false);
  }

  void wake() override { wake_->wake(); }

  std::thread start_drawing_thread(std::function<void()> body) override {
    // The thread starts with the signals blocked for good: they go to the
    // program's own thread, so an ending never waits for a frame of its own
    // thread, and a resize's handler never runs while the pipe it writes to
    // is being closed.
    if (!wake_)
      wake_.emplace();
    const sigset_t held = drawer_blocked_signals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    try {
      std::thread thread(std::move(body));
      ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return thread;
    } catch (const std::system_error& failure) {
      ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      raise_errno(failure.code().value(), "", "start the thread that draws the screen");
    }
  }

 private:
  int fd_;
  const OutputKind kind_;
  const bool follows_window_;  // fd is a terminal whose size changes are followed
  struct sigaction previous_window_action_ {};
  std::optional<WakePipe> wake_;
};

// The output that an ending by a signal gives back, -1 for none, and
// whether it is a screen.
int signal_output_fd = -1;
bool signal_output_is_screen = false;

// The terminal as the program found it, the cursor on a fresh line, at an
// ending that runs nothing of the program again.
void give_terminal_back_at_ending() {
  end_drawing();
  if (signal_output_fd >= 0) {
    if (signal_output_is_screen)
      restore_tty_output_from_signal(signal_output_fd);
    const FreshLineBytes fresh = fresh_line_bytes();
    // write() is async-signal-safe; what does not go out is lost with the terminal.
    [[maybe_unused]] const ssize_t written = ::write(signal_output_fd, fresh.bytes, fresh.size);
  }
  restore_tty_input_from_signal();
}

extern "C" void end_on_signal(int signal_number) {
  give_terminal_back_at_ending();
  _exit(128 + signal_number);
}

// The status of a failure that ends with the last words.
int last_words_status = 1;

[[noreturn]] void end_with_last_words() {
  give_terminal_back_at_ending();
  const LastWords words = last_words();
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, words.bytes, words.size);
  _exit(last_words_status);
}

}  // namespace

std::unique_ptr<TerminalDevice> make_terminal_device(int stream) {
  return std::make_unique<PosixTerminalDevice>(stream);
}

void restore_tty_output_from_signal(int stream) {
  static constexpr char restore[] = "\x1b[?7h\x1b[0m\x1b[?25h";
  // write() is async-signal-safe; whatever did not go out is lost with the terminal.
  [[maybe_unused]] const ssize_t written = ::write(stream, restore, sizeof restore - 1);
}

void end_every_failure_with_a_reason(std::string_view program, int status) {
  set_last_words_speaker(program);
  last_words_status = status;
  std::set_terminate(end_with_last_words);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void end_on_signals(int output, OutputKind kind) {
  signal_output_fd = kind == OutputKind::plain ? -1 : output;
  signal_output_is_screen = kind == OutputKind::screen;
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal_number, &action, nullptr);
}

}  // namespace quibol
