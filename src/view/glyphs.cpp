#include "view/glyphs.h"

#include <string>

#include "base/cp437.h"

namespace quibol {

namespace {

Glyph glyph_of(std::string_view bytes) {
  Glyph glyph;
  for (const char c : bytes)
    glyph.bytes[glyph.size++] = c;
  return glyph;
}

}  // namespace

const GlyphTable& code_page_glyphs() {
  static const GlyphTable glyphs = [] {
    GlyphTable table;
    for (int byte = 0; byte < 256; ++byte)
      table[byte] = glyph_of(std::string(1, static_cast<char>(byte)));
    for (const unsigned char acted_on : {0, 7, 8, 9, 10, 12, 13, 26, 27})
      table[acted_on] = glyph_of(" ");
    return table;
  }();
  return glyphs;
}

const GlyphTable& utf8_glyphs() {
  static const GlyphTable glyphs = [] {
    GlyphTable table;
    for (int byte = 0; byte < 256; ++byte)
      table[byte] = glyph_of(cp437_utf8(static_cast<unsigned char>(byte)));
    return table;
  }();
  return glyphs;
}

const GlyphTable& html_glyphs() {
  static const GlyphTable glyphs = [] {
    GlyphTable table = utf8_glyphs();
    table['&'] = glyph_of("&amp;");
    table['<'] = glyph_of("&lt;");
    table['>'] = glyph_of("&gt;");
    return table;
  }();
  return glyphs;
}

}  // namespace quibol
