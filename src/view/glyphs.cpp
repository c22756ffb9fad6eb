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

GlyphTable code_page_glyphs() {
  GlyphTable glyphs;
  for (int byte = 0; byte < 256; ++byte)
    glyphs[byte] = glyph_of(std::string(1, static_cast<char>(byte)));
  for (const unsigned char acted_on : {0, 7, 8, 9, 10, 12, 13, 26, 27})
    glyphs[acted_on] = glyph_of(" ");
  return glyphs;
}

GlyphTable utf8_glyphs() {
  GlyphTable glyphs;
  for (int byte = 0; byte < 256; ++byte)
    glyphs[byte] = glyph_of(cp437_utf8(static_cast<unsigned char>(byte)));
  return glyphs;
}

GlyphTable html_glyphs() {
  GlyphTable glyphs = utf8_glyphs();
  glyphs['&'] = glyph_of("&amp;");
  glyphs['<'] = glyph_of("&lt;");
  glyphs['>'] = glyph_of("&gt;");
  return glyphs;
}

}  // namespace quibol
