// The Windows console's modes and output code page: what the program sets
// while it runs and puts back at every ending, Ctrl+C and a closed window
// included. The calls go through ConsoleCalls, so that a test can play the
// console and see every mode the program asks for.
#pragma once

#include <atomic>

namespace quibol {

// The console calls the program makes. A console handle is a `void*`, a
// mode the bits of SetConsoleMode.
class ConsoleCalls {
 public:
  virtual ~ConsoleCalls() = default;
  // False when the handle is no console.
  virtual bool get_mode(void* console, unsigned long& mode) = 0;
  // False when the console refuses the mode, as an old one refuses
  // virtual-terminal processing.
  virtual bool set_mode(void* console, unsigned long mode) = 0;
  virtual unsigned output_code_page() = 0;
  virtual bool set_output_code_page(unsigned code_page) = 0;
};

// The calls of the real console.
ConsoleCalls& system_console_calls();

// The modes bits the program uses, as Windows defines them.
namespace console_mode {
inline constexpr unsigned long processed_input = 0x0001;
inline constexpr unsigned long line_input = 0x0002;
inline constexpr unsigned long echo_input = 0x0004;
inline constexpr unsigned long virtual_terminal_input = 0x0200;
inline constexpr unsigned long processed_output = 0x0001;
inline constexpr unsigned long virtual_terminal_processing = 0x0004;
}  // namespace console_mode

inline constexpr unsigned utf8_code_page = 65001;

// Whether the handle is a console, with a mode of its own.
bool is_console(void* handle);

// Whether the console shows escape sequences: it takes virtual-terminal
// processing. Its mode is left as it was found.
bool takes_escape_sequences(ConsoleCalls& calls, void* console);

// The modes found and put back. Putting back allocates nothing and may run
// on the thread of a console event while the program's thread is anywhere.
class ConsoleModes {
 public:
  explicit ConsoleModes(ConsoleCalls& calls) : calls_(calls) {}
  ConsoleModes(const ConsoleModes&) = delete;
  ConsoleModes& operator=(const ConsoleModes&) = delete;

  // The screen's output: escape sequences shown, not printed, and the
  // UTF-8 code page for the glyphs. False, and nothing changed, when the
  // handle is no console or takes no escape sequences.
  bool enter_output(void* console);
  // The keys one by one, unseen; Ctrl+C still ends the program, and keys
  // come as escape sequences where the console sends them so. False when
  // the handle is no console.
  bool enter_input(void* console);
  // Each at most once; nothing when nothing was entered.
  void restore_output();
  void restore_input();

 private:
  ConsoleCalls& calls_;
  std::atomic<void*> output_console_{nullptr};
  unsigned long output_mode_ = 0;
  unsigned output_code_page_ = 0;
  std::atomic<void*> input_console_{nullptr};
  unsigned long input_mode_ = 0;
};

// The modes of the program's own console, which its terminal and keyboard
// enter and its endings put back.
ConsoleModes& program_console_modes();

}  // namespace quibol
