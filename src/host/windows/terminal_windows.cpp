#include "host/terminal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include <io.h>
#include <windows.h>

#include "host/signal_ending.h"
#include "host/windows/console_modes.h"

namespace quibol {

namespace {

HANDLE handle_of(int stream) {
  switch (stream) {
    case standard_input:
      return ::GetStdHandle(STD_INPUT_HANDLE);
    case standard_output:
      return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case standard_error:
      return ::GetStdHandle(STD_ERROR_HANDLE);
    default:
      return reinterpret_cast<HANDLE>(::_get_osfhandle(stream));
  }
}

WindowSize console_window(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info))
    return {};
  return {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

void write_all(HANDLE handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    // A pipe whose reader has gone, or a closed console: nothing to show on.
    if (!::WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0)
      return;
    bytes += written;
    size -= written;
  }
}

// What the output on `stream` is, and so how the screen is shown on it.
OutputKind output_kind(int stream) {
  const HANDLE handle = handle_of(stream);
  if (!is_console(handle))
    return OutputKind::plain;
  // TERM is seldom set on Windows; when it is "dumb", it means it.
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0)
    return OutputKind::dumb_terminal;
  return takes_escape_sequences(system_console_calls(), handle) ? OutputKind::screen
                                                                : OutputKind::dumb_terminal;
}

class WindowsTerminalDevice : public TerminalDevice {
 public:
  explicit WindowsTerminalDevice(int stream)
      : handle_(handle_of(stream)), kind_(output_kind(stream)), console_(is_console(handle_)) {
    if (console_) {
      program_console_modes().enter_output(handle_);
      size_ = console_window(handle_);
    }
  }

  ~WindowsTerminalDevice() override {
    if (console_)
      program_console_modes().restore_output();
  }

  WindowsTerminalDevice(const WindowsTerminalDevice&) = delete;
  WindowsTerminalDevice& operator=(const WindowsTerminalDevice&) = delete;

  OutputKind kind() const override { return kind_; }

  void write(std::string_view bytes) override { write_all(handle_, bytes.data(), bytes.size()); }

  WindowSize window_size() override { return console_ ? console_window(handle_) : WindowSize{}; }

  // A console tells no one of a resize: its window is looked at a few
  // times a second while the drawing thread waits.
  bool wait(int timeout_ms) override {
    using Steady = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds look_interval{100};
    const bool forever = timeout_ms < 0;
    const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock lock(mutex_);
    for (;;) {
      if (woken_) {
        woken_ = false;
        return resized();
      }
      if (resized())
        return true;
      const Steady::time_point now = Steady::now();
      if (!forever && now >= deadline)
        return false;
      Steady::time_point until = console_ ? now + look_interval : Steady::time_point::max();
      if (!forever)
        until = std::min(until, deadline);
      if (until == Steady::time_point::max())
        woken_signal_.wait(lock);
      else
        woken_signal_.wait_until(lock, until);
    }
  }

  void wake() override {
    {
      const std::lock_guard lock(mutex_);
      woken_ = true;
    }
    woken_signal_.notify_one();
  }

  std::thread start_drawing_thread(std::function<void()> body) override {
    // Console events come on a thread of their own, never on this one.
    return std::thread(std::move(body));
  }

 private:
  bool resized() {
    if (!console_)
      return false;
    const WindowSize now = console_window(handle_);
    if (now.rows == size_.rows && now.columns == size_.columns)
      return false;
    size_ = now;
    return true;
  }

  HANDLE handle_;
  const OutputKind kind_;
  const bool console_;
  WindowSize size_;  // as the drawing thread last saw it
  std::mutex mutex_;
  std::condition_variable woken_signal_;
  bool woken_ = false;
};

// The output that an ending by a console event gives back, -1 for none,
// and whether it is a screen.
std::atomic<int> ending_output{-1};
std::atomic<bool> ending_output_is_screen{false};

// The console as the program found it, the cursor on a fresh line, at an
// ending that runs nothing of the program again.
void give_terminal_back_at_ending() {
  end_drawing();
  const int output = ending_output.load();
  if (output >= 0) {
    if (ending_output_is_screen.load())
      restore_tty_output_from_signal(output);
    const FreshLineBytes fresh = fresh_line_bytes();
    write_all(handle_of(output), fresh.bytes, fresh.size);
  }
  program_console_modes().restore_output();
  program_console_modes().restore_input();
}

// The status of a failure that ends with the last words.
UINT last_words_status = 1;

[[noreturn]] void end_with_last_words() {
  give_terminal_back_at_ending();
  const LastWords words = last_words();
  write_all(handle_of(standard_error), words.bytes, words.size);
  ::TerminateProcess(::GetCurrentProcess(), last_words_status);
  for (;;) {
  }
}

BOOL WINAPI end_on_console_event(DWORD event) {
  UINT status = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      status = 128 + 2;  // as SIGINT ends the program elsewhere
      break;
    case CTRL_CLOSE_EVENT:
      status = 128 + 1;  // as SIGHUP
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      status = 128 + 15;  // as SIGTERM
      break;
    default:
      return FALSE;
  }
  give_terminal_back_at_ending();
  // At once, as a signal ends the program elsewhere: the program's own
  // thread may hold any lock, so nothing of it runs again.
  ::TerminateProcess(::GetCurrentProcess(), status);
  return TRUE;
}

}  // namespace

std::unique_ptr<TerminalDevice> make_terminal_device(int stream) {
  return std::make_unique<WindowsTerminalDevice>(stream);
}

void restore_tty_output_from_signal(int stream) {
  static constexpr char restore[] = "\x1b[?7h\x1b[0m\x1b[?25h";
  write_all(handle_of(stream), restore, sizeof restore - 1);
}

void end_every_failure_with_a_reason(std::string_view program, int status) {
  set_last_words_speaker(program);
  last_words_status = static_cast<UINT>(status);
  std::set_terminate(end_with_last_words);
}

void end_on_signals(int output, OutputKind kind) {
  ending_output_is_screen.store(kind == OutputKind::screen);
  ending_output.store(kind == OutputKind::plain ? -1 : output);
  ::SetConsoleCtrlHandler(end_on_console_event, TRUE);
}

}  // namespace quibol
