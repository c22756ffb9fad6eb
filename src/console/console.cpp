#include "console/console.h"

#include <cmath>

#include "base/error.h"
#include "base/upper_case.h"
#include "console/line_editor.h"

namespace quibol {

std::string Console::read_hot_key(const std::string& accepted) {
  output_.question(screen_);
  for (;;) {
    const std::string key = to_upper(keyboard_.wait());
    // A key without a character code is two bytes, so it never answers.
    if (key.size() == 1 && key[0] != '\0' && accepted.find(key[0]) != std::string::npos) {
      return key;
    }
  }
}

std::string Console::read_line_answer(const std::string& prompt) {
  screen_.print(prompt);
  screen_.print("? ");
  screen_.set_cursor_visible(true);
  LineEditor editor(screen_);
  try {
    output_.question(screen_);
    EntryEdit edit;
    do {
      edit = editor.feed(keyboard_.wait());
      output_.entry_edited(screen_, edit);
    } while (!edit.complete);
  } catch (...) {
    // The keyboard ran out: whatever screen comes next keeps the cursor hidden.
    screen_.set_cursor_visible(false);
    throw;
  }
  screen_.set_cursor_visible(false);
  screen_.end_line();
  return first_field(editor.entry());
}

void Console::beep() {
  output_.present(screen_);
  output_.bell();
  wait_ticks(8);
}

void Console::pause_seconds(double seconds) {
  if (!(seconds >= 0 && seconds <= 86400)) {
    raise(ErrorKind::illegal_argument, "pause of " + std::to_string(seconds) + " seconds");
  }
  // The default rounding mode, which nothing in the program changes, takes
  // halves to the even neighbour.
  const auto ticks = static_cast<std::uint64_t>(std::nearbyint(seconds * ticks_per_second));
  if (ticks == 0)
    return;
  output_.present(screen_);
  wait_ticks(ticks);
}

void Console::show_mark(int row, int column, const std::string& mark) {
  screen_.move_cursor(row, column);
  screen_.print(mark);
  screen_.end_line();
  output_.progress(screen_);
}

void Console::before_child() {
  output_.present(screen_);
}

void Console::after_child() {
  output_.invalidate();
}

void Console::wait_ticks(std::uint64_t count) {
  clock_.wait_until_tick(clock_.ticks() + count);
}

}  // namespace quibol
