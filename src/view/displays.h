// The two places a display file is shown: the console's screen, as a caller
// sees it, and a plain-text transcript for a log file or a pipe.
#pragma once

#include <string>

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

// Every row the caller's screen would show, in order, as UTF-8 text: a line
// longer than 80 columns goes on in the next row, trailing blanks are left
// out and each row ends in LF. Colours and pauses leave no trace; a clear
// ends the row it interrupts.
class PlainDisplay final : public DisplayScreen {
 public:
  void show(const Text& text) override;
  void line_end() override { end_row(); }
  void set_attribute(unsigned char) override {}
  void clear() override;
  void pause() override {}

  // The transcript, a row still open included.
  std::string text() const;

 private:
  void end_row();

  std::string done_;
  Text row_;
};

}  // namespace quibol
