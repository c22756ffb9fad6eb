#include "console/keyboard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "textio/error.h"

namespace quibol {

namespace {

using std::chrono::milliseconds;

// How long the rest of a key sequence may take to arrive from a terminal;
// an Escape with nothing after it for this long is the Escape key.
constexpr milliseconds sequence_wait{30};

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

  bool ended() const override { return ended_; }
  bool is_terminal() const override { return terminal_; }

 private:
  bool terminal_;
  bool ended_ = false;
};

std::string no_character(unsigned char scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

bool is_parameter(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}

struct KeyCode {
  int code;  // the final byte, or the number of an ESC [ n ~ sequence
  unsigned char scan;
};

// The final bytes that name a key alike in CSI and SS3 sequences.
constexpr KeyCode final_bytes[] = {
    {'A', scan::up},     {'B', scan::down},   {'C', scan::right}, {'D', scan::left},
    {'H', scan::home},   {'F', scan::end},    {'P', scan::f1},    {'Q', scan::f1 + 1},
    {'R', scan::f1 + 2}, {'S', scan::f1 + 3},
};

// The VT220 form ESC [ n ~.
constexpr KeyCode tilde_numbers[] = {
    {1, scan::home},    {7, scan::home},    {2, scan::insert},  {3, scan::del},
    {4, scan::end},     {8, scan::end},     {5, scan::page_up}, {6, scan::page_down},
    {11, scan::f1},     {12, scan::f1 + 1}, {13, scan::f1 + 2}, {14, scan::f1 + 3},
    {15, scan::f1 + 4}, {17, scan::f1 + 5}, {18, scan::f1 + 6}, {19, scan::f1 + 7},
    {20, scan::f1 + 8}, {21, scan::f10},    {23, scan::f11},    {24, scan::f12},
};

template <std::size_t n>
unsigned char scan_of(const KeyCode (&table)[n], int code) {
  for (const KeyCode& entry : table) {
    if (entry.code == code) {
      return entry.scan;
    }
  }
  return scan::unknown;
}

}  // namespace

std::unique_ptr<ByteSource> make_stdin_source() {
  return std::make_unique<StdinSource>();
}

void restore_tty_input_from_signal() {
  // tcsetattr is async-signal-safe, and the modes need no allocation.
  if (modes_saved)
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

std::string Keyboard::poll() {
  return decode(milliseconds{0}).value_or(std::string{});
}

std::string Keyboard::wait() {
  std::optional<std::string> key = decode(milliseconds{-1});
  if (!key)
    raise(Error(ErrorKind::device, "end of keyboard input")
              .because("the input ended while a question waited for an answer"));
  return *key;
}

std::optional<unsigned char> Keyboard::take(milliseconds wait) {
  if (pushed_back_) {
    const unsigned char byte = *pushed_back_;
    pushed_back_.reset();
    return byte;
  }
  return source_.next(wait);
}

std::optional<std::string> Keyboard::decode(milliseconds wait) {
  for (;;) {
    const std::optional<unsigned char> byte = take(wait);
    if (!byte)
      return std::nullopt;
    const bool after_cr = last_was_cr_;
    last_was_cr_ = *byte == 13;
    switch (*byte) {
      case 10:
        // The LF of a CR LF pair belongs to the Enter already given.
        if (after_cr)
          continue;
        return std::string{'\r'};
      case 127:
        return std::string{'\b'};
      case 27:
        return decode_escape();
      default:
        return std::string{static_cast<char>(*byte)};
    }
  }
}

std::string Keyboard::decode_escape() {
  // A pipe has no timing: only the next byte tells a sequence from Escape.
  const milliseconds wait = source_.is_terminal() ? sequence_wait : milliseconds{-1};
  const std::optional<unsigned char> introducer = take(wait);
  if (!introducer)
    return std::string{'\x1b'};
  if (*introducer != '[' && *introducer != 'O') {
    pushed_back_ = introducer;
    return std::string{'\x1b'};
  }

  std::optional<unsigned char> byte = take(wait);
  if (*introducer == '[' && byte == '[') {
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    byte = take(wait);
    if (byte && *byte >= 'A' && *byte <= 'E')
      return no_character(scan::f1 + (*byte - 'A'));
    return no_character(scan::unknown);
  }

  // Parameters (digits, with ';' before modifiers), intermediates, a final byte.
  int first_parameter = 0;
  bool in_first = true;
  bool plain = true;  // no private marker or intermediate byte
  while (byte && is_parameter(*byte)) {
    if (*byte >= '0' && *byte <= '9') {
      if (in_first && first_parameter < 1000)
        first_parameter = first_parameter * 10 + (*byte - '0');
    } else if (*byte == ';') {
      in_first = false;
    } else {
      plain = false;
    }
    byte = take(wait);
  }
  while (byte && is_intermediate(*byte)) {
    plain = false;
    byte = take(wait);
  }
  if (!byte)
    return no_character(scan::unknown);
  if (!is_final(*byte)) {
    // Not part of any sequence: the sequence was cut short and this byte is
    // a key of its own.
    pushed_back_ = byte;
    return no_character(scan::unknown);
  }
  if (!plain)
    return no_character(scan::unknown);
  if (*introducer == '[' && *byte == '~')
    return no_character(scan_of(tilde_numbers, first_parameter));
  return no_character(scan_of(final_bytes, *byte));
}

}  // namespace quibol
