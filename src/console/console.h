// The console operations every screen of the program is built from.
#pragma once

#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/terminal_output.h"
#include "host/clock.h"
#include "host/process.h"

namespace quibol {

class Console {
 public:
  Console(TerminalOutput& output, Keyboard& keyboard, Clock& clock)
      : output_(output), keyboard_(keyboard), clock_(clock) {}

  void clear_screen() { screen_.clear(); }
  void set_colour(int foreground, int background) { screen_.set_colour(foreground, background); }
  void move_cursor(int row, int column) { screen_.move_cursor(row, column); }
  void print_text(const std::string& text) { screen_.print(text); }
  void end_line() { screen_.end_line(); }

  // Waits for a key that is, upper-cased, one of the accepted letters, and
  // returns that letter; shows nothing.
  std::string read_hot_key(const std::string& accepted);
  // Prompt, "? ", the line editor, a line end; returns the first field.
  std::string read_line_answer(const std::string& prompt);
  // The 800 Hz tone; returns after 8 timer ticks.
  void beep();
  // Waits the seconds (0-86400) counted in timer ticks, halves to even.
  void pause_seconds(double seconds);
  // The progress mark: cursor, the character, line end.
  void show_mark(int row, int column, const std::string& mark);
  // Shows the screen as it stands at once: for a screen that long work
  // follows without a wait.
  void show_now() { output_.present(screen_); }

  // Brings the terminal up to date before something outside the program
  // (a child process) runs, and redraws it all afterwards.
  void before_child();
  void after_child();
  // The two, as a child process's runner takes them.
  AroundChild around_child() {
    return {[this] { before_child(); }, [this] { after_child(); }};
  }
  // The program ends: the final screen is left in view.
  void finish() { output_.finish(screen_); }
  // After finish: what comes next on the terminal goes below the screen.
  void leave_room_below() { output_.leave_room_below(); }

  const Screen& screen() const { return screen_; }

 private:
  void wait_ticks(std::uint64_t count);

  Screen screen_;
  TerminalOutput& output_;
  Keyboard& keyboard_;
  Clock& clock_;
};

}  // namespace quibol
