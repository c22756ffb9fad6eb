#include "view/text_writer.h"

namespace quibol {

namespace {

const GlyphTable& glyph_table(TextWriter::Form form) {
  static const GlyphTable code_page = code_page_glyphs();
  static const GlyphTable utf8 = utf8_glyphs();
  return form == TextWriter::Form::utf8 ? utf8 : code_page;
}

}  // namespace

TextWriter::TextWriter(Output& out, Form form)
    : out_(out), glyphs_(glyph_table(form)), line_end_(form == Form::utf8 ? "\n" : "\r\n") {}

void TextWriter::finish() {
  rows_.finish();
  out_.finish();
}

void TextWriter::row(const Row& row) {
  const auto length = static_cast<std::size_t>(length_without_trailing_blanks(row));
  put_glyphs(out_, glyphs_,
             std::string_view(reinterpret_cast<const char*>(row.chars.data()), length));
  out_.put(line_end_);
}

}  // namespace quibol
