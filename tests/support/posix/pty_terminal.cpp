#include "support/posix/pty_terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include "support/posix/launch.h"

namespace quibol {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Default colours first: their tag also has the bit that marks RGB.
int palette_index(const VTermColor& colour) {
  if (colour.type & VTERM_COLOR_DEFAULT_MASK)
    return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour))
    return colour.indexed.idx;
  return -2;
}

}  // namespace

void PrintTo(TerminalSize size, std::ostream* out) {
  *out << size.rows << "x" << size.columns;
}

struct VirtualTerminalCallbacks {
  static int bell(void* user) {
    ++static_cast<VirtualTerminal*>(user)->bells_;
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<VirtualTerminal*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }
};

VirtualTerminal::VirtualTerminal(TerminalSize size)
    : size_(size), vt_(vterm_new(size.rows, size.columns)) {
  if (!vt_)
    throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.bell = &VirtualTerminalCallbacks::bell;
    c.settermprop = &VirtualTerminalCallbacks::settermprop;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Reading a cell before the reset is not safe.
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
  vterm_free(vt_);
}

void VirtualTerminal::feed(std::string_view bytes) {
  raw_.append(bytes);
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VirtualTerminal::resize(TerminalSize size) {
  size_ = size;
  vterm_set_size(vt_, size.rows, size.columns);
}

std::string VirtualTerminal::take_replies() {
  std::string replies(vterm_output_get_buffer_current(vt_), '\0');
  replies.resize(vterm_output_read(vt_, replies.data(), replies.size()));
  return replies;
}

TerminalCell VirtualTerminal::cell(int row, int column) const {
  if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) {
    throw std::out_of_range("cell " + std::to_string(row) + "," + std::to_string(column));
  }
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  TerminalCell out;
  // The right half of a wide character holds no character of its own.
  out.ch = raw.chars[0] == static_cast<std::uint32_t>(-1) ? 0 : raw.chars[0];
  out.foreground = palette_index(raw.fg);
  out.background = palette_index(raw.bg);
  out.blink = raw.attrs.blink != 0;
  out.bold = raw.attrs.bold != 0;
  return out;
}

std::string VirtualTerminal::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= size_.columns; ++column) {
    const char32_t ch = cell(row, column).ch;
    append_utf8(text, ch == 0 ? U' ' : ch);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VirtualTerminal::screen_text() const {
  std::string text;
  for (int row = 1; row <= size_.rows; ++row)
    text += row_text(row) + "\n";
  return text;
}

bool VirtualTerminal::screen_contains(std::string_view utf8) const {
  for (int row = 1; row <= size_.rows; ++row) {
    if (row_text(row).find(utf8) != std::string::npos)
      return true;
  }
  return false;
}

bool VirtualTerminal::text_at(int row, int column, std::string_view utf8) const {
  const std::u32string wanted = decode_utf8(utf8);
  if (column - 1 + static_cast<int>(wanted.size()) > size_.columns)
    return false;
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    char32_t ch = cell(row, column + static_cast<int>(k)).ch;
    if (ch == 0)
      ch = U' ';
    if (ch != wanted[k])
      return false;
  }
  return true;
}

int VirtualTerminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VirtualTerminal::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

namespace {

winsize window_size(TerminalSize size) {
  winsize out{};
  out.ws_row = static_cast<unsigned short>(size.rows);
  out.ws_col = static_cast<unsigned short>(size.columns);
  return out;
}

}  // namespace

PtyTerminal::PtyTerminal(const std::vector<std::string>& argv, const std::string& cwd,
                         const Environment& environment, TerminalSize size, ErrorOutput error_to)
    : terminal_(size) {
  const bool error_apart = error_to == ErrorOutput::apart;
  Environment settings{{"TERM", "xterm-256color"}};
  settings.insert(settings.end(), environment.begin(), environment.end());
  Launch launch(argv, cwd, settings);
  int error[2] = {-1, -1};
  if (error_apart && pipe2(error, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  winsize window = window_size(size);
  pid_ = forkpty(&master_, nullptr, nullptr, &window);
  if (pid_ < 0)
    throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0)
    launch.exec_in_child(error[1]);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  set_nonblocking(master_);
  if (error_apart) {
    close(error[1]);
    error_pipe_ = error[0];
    set_nonblocking(error_pipe_);
  }
}

PtyTerminal::~PtyTerminal() {
  if (!status_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  close(master_);
  if (error_pipe_ >= 0)
    close(error_pipe_);
}

void PtyTerminal::read_error_output() {
  if (error_pipe_ < 0)
    return;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(error_pipe_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0)
      error_output_.append(buffer, static_cast<std::size_t>(n));
  }
}

void PtyTerminal::pump(milliseconds wait) {
  if (hung_up_)
    return;
  pollfd readable{master_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0)
    return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      terminal_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN)
      break;
    // EIO (or end of file): the slave side is closed and everything it
    // wrote has been read.
    hung_up_ = true;
    break;
  }
  const std::string replies = terminal_.take_replies();
  if (!replies.empty() && !hung_up_)
    send(replies);
  read_error_output();
}

void PtyTerminal::reap(bool block) {
  if (status_)
    return;
  int wait_status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &wait_status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == pid_)
    status_ = exit_status(wait_status);
}

namespace {

// The state of the process's main thread as /proc tells it: 'R' running,
// 'S' asleep, ...; 0 when it has gone.
char main_thread_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold anything; the state follows the last ')'.
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

}  // namespace

void PtyTerminal::signal(int signal_number) {
  if (pid_ <= 0 || status_)
    return;
  if (!wait_until([&] { return main_thread_state(pid_) == 'S'; }))
    ADD_FAILURE() << "the program never waited; signalled all the same";
  ::kill(pid_, signal_number);
}

void PtyTerminal::resize(TerminalSize size) {
  // What the program writes from now on meets the emulator at its new size.
  pump(milliseconds{0});
  terminal_.resize(size);
  const winsize window = window_size(size);
  if (ioctl(master_, TIOCSWINSZ, &window) != 0)
    ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

void PtyTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // The program is not reading; take its output meanwhile so it can go on.
      pump(milliseconds{10});
    } else {
      ADD_FAILURE() << "the program's terminal is gone; " << bytes.size() << " bytes not typed";
      return;
    }
  }
}

bool PtyTerminal::wait_until(const std::function<bool()>& condition, milliseconds timeout) {
  const auto deadline = Steady::now() + timeout;
  for (;;) {
    pump(milliseconds{0});
    if (condition())
      return true;
    // Once the program has gone the screen never changes again.
    if (hung_up_ || Steady::now() >= deadline)
      return false;
    pump(std::min(left_until(deadline), milliseconds{100}));
  }
}

bool PtyTerminal::wait_for_text(int row, int column, std::string_view utf8, milliseconds timeout) {
  return wait_until([&] { return terminal_.text_at(row, column, utf8); }, timeout);
}

bool PtyTerminal::wait_for_cursor(int row, int column, bool visible, milliseconds timeout) {
  return wait_until(
      [&] {
        return terminal_.cursor_row() == row && terminal_.cursor_column() == column &&
               terminal_.cursor_visible() == visible;
      },
      timeout);
}

void PtyTerminal::write_after_exit(std::string_view bytes) {
  if (!status_ || !hung_up_)
    ADD_FAILURE() << "the program still runs; wait_exit first";
  terminal_.feed(bytes);
}

bool PtyTerminal::in_raw_mode() const {
  termios modes{};
  // The master reports the modes the program set on its side.
  if (tcgetattr(master_, &modes) != 0)
    return false;
  return (modes.c_lflag & (ECHO | ICANON)) == 0;
}

bool PtyTerminal::wait_for_raw_mode(milliseconds timeout) {
  return wait_until([&] { return in_raw_mode(); }, timeout);
}

int PtyTerminal::wait_exit(milliseconds timeout) {
  const auto deadline = Steady::now() + timeout;
  for (;;) {
    pump(std::min(left_until(deadline), milliseconds{50}));
    reap(false);
    if (status_ && hung_up_) {
      read_error_output();
      return *status_;
    }
    if (Steady::now() >= deadline)
      return status_.value_or(-1);
    // Gone from the terminal but not yet from the process table.
    if (hung_up_)
      std::this_thread::sleep_for(milliseconds{5});
  }
}

bool replay_until(const std::string& output, VirtualTerminal& terminal,
                  const std::function<bool(const VirtualTerminal&)>& shown) {
  for (const char byte : output) {
    terminal.feed(std::string_view(&byte, 1));
    if (shown(terminal))
      return true;
  }
  return false;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(code);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string as_the_terminal_gets_it(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

}  // namespace quibol
