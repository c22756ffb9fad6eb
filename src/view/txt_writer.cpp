#include "view/txt_writer.h"

namespace quibol {

TextWriter::TextWriter(Output& out, Form form)
    : out_(out),
      glyphs_(form == Form::utf8 ? utf8_glyphs() : code_page_glyphs()),
      line_end_(form == Form::utf8 ? "\n" : "\r\n") {}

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
