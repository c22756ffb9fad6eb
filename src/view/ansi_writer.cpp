#include "view/ansi_writer.h"

#include <algorithm>
#include <array>
#include <string>

#include "console/screen.h"
#include "view/sauce.h"

namespace quibol {

namespace {

const std::array<std::string, 256>& sgr_of_attributes() {
  static const std::array<std::string, 256> sgr = [] {
    std::array<std::string, 256> codes;
    for (int attribute = 0; attribute < 256; ++attribute) {
      const auto attr = static_cast<unsigned char>(attribute);
      std::string& code = codes[attribute];
      code = "\x1b[0;";
      if (foreground_of(attr) >= 8)
        code += "1;";
      if (blinks(attr))
        code += "5;";
      code += "3" + std::to_string(ansi_colour_of(foreground_of(attr))) + ";4" +
              std::to_string(ansi_colour_of(background_of(attr))) + "m";
    }
    return codes;
  }();
  return sgr;
}

}  // namespace

AnsiWriter::AnsiWriter(Output& out, const WriterSettings& settings, Glyphs glyphs)
    : CodedStream(out, glyphs == Glyphs::utf8 ? utf8_glyphs() : code_page_glyphs(),
                  {"\x1b[2J\x1b[1;1H", "", "\x1b[0m"}),
      sauce_(settings.sauce && glyphs == Glyphs::code_page),
      settings_title_(settings.title),
      today_(settings.today) {}

void AnsiWriter::show(const Text& text) {
  CodedStream::show(text);
  column_ += static_cast<std::int64_t>(text.size());
  row_ += column_ / screen_columns;
  column_ %= screen_columns;
  if (looks_for_title())
    rows_.show(text, 0x07);
}

void AnsiWriter::line_end() {
  CodedStream::line_end();
  ++row_;
  column_ = 0;
  if (looks_for_title())
    rows_.line_end();
}

void AnsiWriter::clear() {
  CodedStream::clear();
  row_ = column_ = 0;
  if (looks_for_title())
    rows_.clear();
}

void AnsiWriter::write_attribute(unsigned char attribute) {
  out_.put(sgr_of_attributes()[attribute]);
}

void AnsiWriter::write_after_end() {
  if (!sauce_)
    return;
  if (looks_for_title())
    rows_.finish();
  SauceRecord record;
  // The title is text a viewer shows as it stands: no byte in it that a
  // terminal acts on.
  for (const char c : settings_title_.empty() ? title_.title() : settings_title_)
    record.title += code_page_glyphs()[static_cast<unsigned char>(c)].text();
  record.author = "QUIBOL";
  record.date = today_;
  record.file_size = out_.written();
  record.lines = static_cast<int>(std::min<std::int64_t>(row_ + (column_ > 0 ? 1 : 0), 0xFFFF));
  out_.put(sauce_trailer(record));
}

}  // namespace quibol
