// Wildcat @-code display files (bulletins, Hello screens): what a caller sees
// of one. Wildcat acts on these codes when it sends the file:
//   @XY@     two hexadecimal digits: the PC text attribute of what follows,
//            X the background (its high bit makes the text blink), Y the
//            foreground;
//   @CLS@    clears the caller's screen;
//   @PAUSE@  waits for the caller to press a key;
//   @FIRST@  the caller's first name;
//   @SYSOP@  the sysop's name.
// Codes are recognised in either case. Anything else between two "@" on one
// line is shown as it stands. CR LF, and a CR or LF alone, end a line; byte 26
// ends the file.
#pragma once

#include <string>

#include "host/files.h"
#include "textio/text.h"

namespace quibol {

// The names that @FIRST@ and @SYSOP@ stand for, in code page 437.
struct CallerNames {
  Text first = "Caller";
  Text sysop = "Sysop";
};

// Where a display file is shown: the caller's screen, in the order the file
// asks for things.
class DisplayScreen {
 public:
  virtual ~DisplayScreen() = default;
  // Code page 437 bytes, each one glyph.
  virtual void show(const Text& text) = 0;
  virtual void line_end() = 0;
  // A PC text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
  virtual void set_attribute(unsigned char attribute) = 0;
  virtual void clear() = 0;
  virtual void pause() = 0;
};

void show_display_file(const Text& content, const CallerNames& names, DisplayScreen& screen);

// The whole file at a host path, as bytes. A file that cannot be read raises
// the error of its kind, the detail saying why as the host says it.
Text read_display_file(FileSystem& fs, const std::string& host_path);

}  // namespace quibol
