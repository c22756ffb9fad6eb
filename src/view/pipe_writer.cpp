#include "view/pipe_writer.h"

#include <array>
#include <string>

#include "console/screen.h"

namespace quibol {

namespace {

// A "|" in the text could begin a code with the text after it.
const GlyphTable& pipe_glyphs() {
  static const GlyphTable glyphs = [] {
    GlyphTable table = code_page_glyphs();
    table['|'].starts_code = true;
    return table;
  }();
  return glyphs;
}

std::string pipe_code(int number) {
  return {'|', static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

const std::array<std::string, 256>& codes_of_attributes() {
  static const std::array<std::string, 256> codes = [] {
    std::array<std::string, 256> all;
    for (int attribute = 0; attribute < 256; ++attribute) {
      const auto attr = static_cast<unsigned char>(attribute);
      all[attribute] = pipe_code(foreground_of(attr)) +
                       pipe_code((blinks(attr) ? 24 : 16) + background_of(attr));
    }
    return all;
  }();
  return codes;
}

}  // namespace

PipeWriter::PipeWriter(Output& out) : CodedStream(out, pipe_glyphs(), {"|CL", "|PA", "|07|16"}) {}

void PipeWriter::write_attribute(unsigned char attribute) {
  out_.put(codes_of_attributes()[attribute]);
}

}  // namespace quibol
