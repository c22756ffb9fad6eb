#include "host/windows/console_modes.h"

#include <windows.h>

namespace quibol {

namespace {

class SystemConsoleCalls : public ConsoleCalls {
 public:
  bool get_mode(void* console, unsigned long& mode) override {
    DWORD found = 0;
    if (!::GetConsoleMode(console, &found))
      return false;
    mode = found;
    return true;
  }
  bool set_mode(void* console, unsigned long mode) override {
    return ::SetConsoleMode(console, mode) != 0;
  }
  unsigned output_code_page() override { return ::GetConsoleOutputCP(); }
  bool set_output_code_page(unsigned code_page) override {
    return ::SetConsoleOutputCP(code_page) != 0;
  }
};

static_assert(console_mode::processed_input == ENABLE_PROCESSED_INPUT);
static_assert(console_mode::line_input == ENABLE_LINE_INPUT);
static_assert(console_mode::echo_input == ENABLE_ECHO_INPUT);
static_assert(console_mode::virtual_terminal_input == ENABLE_VIRTUAL_TERMINAL_INPUT);
static_assert(console_mode::processed_output == ENABLE_PROCESSED_OUTPUT);
static_assert(console_mode::virtual_terminal_processing == ENABLE_VIRTUAL_TERMINAL_PROCESSING);
static_assert(utf8_code_page == CP_UTF8);

}  // namespace

ConsoleCalls& system_console_calls() {
  static SystemConsoleCalls calls;
  return calls;
}

bool is_console(void* handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool takes_escape_sequences(ConsoleCalls& calls, void* console) {
  unsigned long mode = 0;
  if (!calls.get_mode(console, mode))
    return false;
  if ((mode & console_mode::virtual_terminal_processing) != 0)
    return true;
  if (!calls.set_mode(console, mode | console_mode::virtual_terminal_processing))
    return false;
  calls.set_mode(console, mode);
  return true;
}

bool ConsoleModes::enter_output(void* console) {
  unsigned long mode = 0;
  if (!calls_.get_mode(console, mode))
    return false;
  if (!calls_.set_mode(console, mode | console_mode::processed_output |
                                    console_mode::virtual_terminal_processing))
    return false;
  output_mode_ = mode;
  output_code_page_ = calls_.output_code_page();
  calls_.set_output_code_page(utf8_code_page);
  output_console_.store(console);
  return true;
}

bool ConsoleModes::enter_input(void* console) {
  unsigned long mode = 0;
  if (!calls_.get_mode(console, mode))
    return false;
  const unsigned long raw = (mode & ~(console_mode::line_input | console_mode::echo_input)) |
                            console_mode::processed_input;
  // A console too old for escape sequences still gives its keys one by one.
  if (!calls_.set_mode(console, raw | console_mode::virtual_terminal_input))
    calls_.set_mode(console, raw);
  input_mode_ = mode;
  input_console_.store(console);
  return true;
}

void ConsoleModes::restore_output() {
  void* const console = output_console_.exchange(nullptr);
  if (console == nullptr)
    return;
  calls_.set_mode(console, output_mode_);
  calls_.set_output_code_page(output_code_page_);
}

void ConsoleModes::restore_input() {
  void* const console = input_console_.exchange(nullptr);
  if (console != nullptr)
    calls_.set_mode(console, input_mode_);
}

ConsoleModes& program_console_modes() {
  static ConsoleModes modes(system_console_calls());
  return modes;
}

}  // namespace quibol
