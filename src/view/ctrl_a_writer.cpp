#include "view/ctrl_a_writer.h"

#include <array>
#include <string>

#include "console/screen.h"

namespace quibol {

namespace {

constexpr char ctrl_a = 1;

// A Ctrl-A in the text is Ctrl-A A, a Ctrl-A shown as it is; an "@" could
// begin one of Synchronet's @-codes with the text after it.
const GlyphTable& ctrl_a_glyphs() {
  static const GlyphTable glyphs = [] {
    GlyphTable table = code_page_glyphs();
    table[static_cast<unsigned char>(ctrl_a)].bytes = {ctrl_a, 'A'};
    table[static_cast<unsigned char>(ctrl_a)].size = 2;
    table['@'].starts_code = true;
    return table;
  }();
  return glyphs;
}

const std::array<std::string, 256>& codes_of_attributes() {
  static const std::array<std::string, 256> codes = [] {
    constexpr char letters[] = "KRGYBMCW";
    std::array<std::string, 256> all;
    for (int attribute = 0; attribute < 256; ++attribute) {
      const auto attr = static_cast<unsigned char>(attribute);
      std::string& code = all[attribute];
      const auto code_of = [](char operand) { return std::string{ctrl_a, operand}; };
      code = code_of('N') + code_of(letters[ansi_colour_of(foreground_of(attr))]);
      if (foreground_of(attr) >= 8)
        code += code_of('H');
      if (blinks(attr))
        code += code_of('I');
      code += code_of(static_cast<char>('0' + ansi_colour_of(background_of(attr))));
    }
    return all;
  }();
  return codes;
}

}  // namespace

CtrlAWriter::CtrlAWriter(Output& out)
    : CodedStream(out, ctrl_a_glyphs(), {"\x01L", "\x01P", "\x01N"}) {}

void CtrlAWriter::name(CallerName which) {
  bring_attribute_up_to_date();
  out_.put(which == CallerName::first ? "@FIRST@" : "@SYSOP@");
}

void CtrlAWriter::write_attribute(unsigned char attribute) {
  out_.put(codes_of_attributes()[attribute]);
}

}  // namespace quibol
