// The terminal view: a display file on the console's screen, as a caller
// sees it.
#pragma once

#include "console/console.h"
#include "view/display_file.h"

namespace quibol {

// On the console's 80x25 screen: colours, clearing, wrapping after column 80
// and scrolling at the bottom as on the caller's screen. With
// wait_at_pause, @PAUSE@ waits for a key; without, it passes.
class ConsoleDisplay final : public DisplayScreen {
 public:
  ConsoleDisplay(Console& console, bool wait_at_pause)
      : console_(console), wait_at_pause_(wait_at_pause) {}

  void show(const Text& text) override { console_.print_text(text); }
  void line_end() override { console_.end_line(); }
  void set_attribute(unsigned char attribute) override;
  void clear() override { console_.clear_screen(); }
  void pause() override;

 private:
  Console& console_;
  bool wait_at_pause_;
};

}  // namespace quibol
