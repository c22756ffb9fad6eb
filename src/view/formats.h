// The forms a bulletin is written in besides the Wildcat @-codes, for the
// boards and web sites that show it (quibol-view --to FORMAT). Every one is
// written from the reading of the display file that the terminal view
// shows, as a screen the reader asks for what it shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/civil_date.h"
#include "view/display_file.h"
#include "view/output.h"

namespace quibol {

enum class Format {
  ans,       // code page 437 and ANSI colour escapes, with a SAUCE record
  ans_utf8,  // the same escapes, the glyphs in UTF-8
  ctrl_a,    // Synchronet's Ctrl-A codes
  pipe,      // pipe colour codes (Mystic, Renegade and their family)
  txt,       // plain text in code page 437
  txt_utf8,  // plain text in UTF-8, as quibol-view writes it to a pipe
  html,      // a web page
};

// The format of the name the command line gives it, such as "ans-utf8";
// none for a name that is no format.
std::optional<Format> format_named(std::string_view name);
// Every format's name, in the order above, joined by ", ".
std::string format_names();

// A display file written in a format: the reader shows it on this screen,
// then finish() closes it.
class FormatWriter : public DisplayScreen {
 public:
  // The display file has ended: what the format puts after it is written,
  // and the output finished.
  virtual void finish() = 0;
};

// What the writers take from the command line and the host.
struct WriterSettings {
  // The title of the page and of the SAUCE record, in code page 437; empty:
  // the first line that holds a letter (title.h).
  Text title;
  bool sauce = true;  // ans: the SAUCE record after the art
  CivilDate today{};  // the SAUCE record's date
};

std::unique_ptr<FormatWriter> make_writer(Format format, const WriterSettings& settings,
                                          Output& out);

}  // namespace quibol
