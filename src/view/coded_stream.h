// The formats that a board sends on as it finds them, as it sends a display
// file to a caller: the glyphs in the format's bytes, each line ended by
// CR LF, and the attribute of what follows written as the format's code
// only when it changes, just before the next thing that shows it. Lines
// longer than 80 columns go on in the next row on the caller's screen, as
// they do on the terminal view.
#pragma once

#include <string_view>

#include "view/formats.h"
#include "view/glyphs.h"

namespace quibol {

class CodedStream : public FormatWriter {
 public:
  void show(const Text& text) override;
  void line_end() override { out_.put("\r\n"); }
  void set_attribute(unsigned char attribute) final { attribute_ = attribute; }
  // The screen is cleared in the attribute of the moment, as the terminal
  // view clears it.
  void clear() override;
  void pause() override { out_.put(codes_.pause); }
  void finish() override;

 protected:
  // The format's codes that are always the same bytes.
  struct Codes {
    std::string_view clear;
    std::string_view pause;
    // Written after the display file: the caller's terminal back in light
    // grey on black, whatever the file left.
    std::string_view end;
  };
  CodedStream(Output& out, const GlyphTable& glyphs, Codes codes)
      : out_(out), glyphs_(glyphs), codes_(codes) {}

  // The format's code for a PC text attribute, written whole: nothing the
  // terminal had before counts.
  virtual void write_attribute(unsigned char attribute) = 0;
  // What the format puts after the end code, such as a SAUCE record.
  virtual void write_after_end() {}
  // Writes the attribute of the moment when it is not the last one written.
  void bring_attribute_up_to_date();

  Output& out_;

 private:
  const GlyphTable& glyphs_;
  Codes codes_;
  unsigned char attribute_ = 0x07;
  int written_ = -1;  // the attribute last written; -1 before the first
};

}  // namespace quibol
