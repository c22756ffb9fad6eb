#include "host/keys.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix/input_modes.h"

namespace quibol {

namespace {

using std::chrono::milliseconds;

// The terminal modes found at start, kept where a signal handler can reach
// them without allocating.
struct termios saved_modes;
volatile std::sig_atomic_t modes_saved = 0;

class StdinSource : public ByteSource {
 public:
  StdinSource() : terminal_(::isatty(STDIN_FILENO) == 1) {
    if (terminal_ && ::tcgetattr(STDIN_FILENO, &saved_modes) == 0) {
      modes_saved = 1;
      struct termios raw = saved_modes;
      // Keys arrive one by one, unseen and untranslated; the terminal's
      // signal keys still end the program.
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
      raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      // TCSANOW, not TCSAFLUSH: keys typed before the start are kept.
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
  }

  ~StdinSource() override {
    if (modes_saved) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
      modes_saved = 0;
    }
  }

  StdinSource(const StdinSource&) = delete;
  StdinSource& operator=(const StdinSource&) = delete;

  std::optional<unsigned char> next(milliseconds wait) override {
    if (ended_)
      return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      int timeout = -1;
      if (wait.count() >= 0) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        timeout = static_cast<int>(std::max<milliseconds::rep>(left.count(), 0));
      }
      pollfd readable{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&readable, 1, timeout);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready == 0)
        return std::nullopt;
      unsigned char byte = 0;
      const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1)
        return byte;
      if (n < 0 && (errno == EINTR || errno == EAGAIN))
        continue;
      // End of file, or a terminal that has hung up.
      ended_ = true;
      return std::nullopt;
    }
  }

  bool is_terminal() const override { return terminal_; }

 private:
  bool terminal_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> make_stdin_source() {
  return std::make_unique<StdinSource>();
}

void restore_tty_input_from_signal() {
  // tcsetattr is async-signal-safe, and the modes need no allocation.
  if (modes_saved)
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

}  // namespace quibol
