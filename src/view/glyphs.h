// The bytes a format writes for each glyph of code page 437.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "view/output.h"

namespace quibol {

struct Glyph {
  // Copied whole, the size telling how many of them count.
  std::array<char, 8> bytes{};
  std::uint8_t size = 0;
  // The board that shows the format takes this byte as the start of a code
  // of its own: what follows it must be kept from reading as one.
  bool starts_code = false;

  std::string_view text() const { return {bytes.data(), size}; }
};

using GlyphTable = std::array<Glyph, 256>;

// Code page 437 as it is, but for the bytes that a caller's terminal acts
// on instead of showing them (NUL, bell, backspace, tab, line feed, form
// feed, carriage return, Ctrl-Z and escape): a blank stands in each one's
// cell, so that everything after it stays in its column.
const GlyphTable& code_page_glyphs();
// Every byte as the Unicode character of its glyph, in UTF-8.
const GlyphTable& utf8_glyphs();
// The same, with "&", "<" and ">" as HTML writes them in a page's text.
const GlyphTable& html_glyphs();

// The glyphs of the bytes, one after the other.
inline void put_glyphs(Output& out, const GlyphTable& glyphs, std::string_view bytes) {
  constexpr std::size_t chunk = 4096;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string_view part = bytes.substr(at, chunk);
    char* end = out.room(part.size() * sizeof(Glyph::bytes));
    for (const char c : part) {
      const Glyph& glyph = glyphs[static_cast<unsigned char>(c)];
      std::memcpy(end, glyph.bytes.data(), sizeof glyph.bytes);
      end += glyph.size;
    }
    out.commit(end);
  }
}

}  // namespace quibol
