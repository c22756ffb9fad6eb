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

#include <memory>
#include <string>
#include <string_view>

#include "host/file_system.h"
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

enum class CallerName { first, sysop };

// A screen that has codes of its own for the caller's first name and the
// sysop's name, which its board fills in for each caller: @FIRST@ and @SYSOP@
// reach it as name() instead of as the names' text.
class NameCodes {
 public:
  virtual ~NameCodes() = default;
  virtual void name(CallerName which) = 0;
};

// Reads a display file as it comes, a block at a time, and asks the screen
// for what it shows. It holds no more of the file than a code a block has
// cut in two, so a file of any size costs the same memory.
class DisplayFileReader {
 public:
  DisplayFileReader(const CallerNames& names, DisplayScreen& screen);

  // The next bytes of the file.
  void read(std::string_view bytes);
  // The file has ended: what waits is shown.
  void end();
  // Byte 26 has ended the data: what follows is never shown, so it need
  // not be read.
  bool done() const { return done_; }

 private:
  void scan(std::string_view bytes, bool last);
  // The position past the line end at `at`, its line shown.
  std::size_t past_line_end(std::string_view bytes, std::size_t at);
  void show_name(CallerName which);
  void show_run();

  const CallerNames names_;
  DisplayScreen& screen_;
  NameCodes* name_codes_;
  Text run_;               // text not shown yet
  Text held_;              // the start of a code the last block cut off
  Text joined_;            // what was held and the block after it
  bool after_cr_ = false;  // an LF right after a CR ends no second line
  bool done_ = false;
};

// A display file held whole in memory.
void show_display_file(std::string_view content, const CallerNames& names, DisplayScreen& screen);

// Where the bytes of a display file come from: a file at a host path, or
// standard input.
class DisplaySource {
 public:
  virtual ~DisplaySource() = default;
  // Up to `n` bytes; 0 at the end. Raises the error of its kind when the
  // bytes cannot be read.
  virtual std::size_t read(char* buffer, std::size_t n) = 0;
  // The file as the sysop named it, for the reason of a failure.
  virtual const std::string& name() const = 0;
};

// A file that cannot be opened raises the error of its kind, the detail
// saying why as the host says it.
std::unique_ptr<DisplaySource> open_display_file(FileSystem& fs, const std::string& host_path);
// Standard input, named "-" as on the command line.
std::unique_ptr<DisplaySource> standard_input_source();

// Reads the whole source, a block at a time, into the reader; stops at
// byte 26.
void read_display_file(DisplaySource& source, DisplayFileReader& reader);

}  // namespace quibol
