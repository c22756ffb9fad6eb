// Code page 437 glyphs as Unicode, for showing the screen on a modern terminal.
#pragma once

#include <string>

namespace quibol {

// The Unicode code point of the glyph that the PC shows for a byte; every
// byte has one, 0-31 and 127 included.
char32_t cp437_glyph(unsigned char byte);

// The glyph of a byte as UTF-8.
std::string cp437_utf8(unsigned char byte);

// A whole text of code page 437 bytes as UTF-8 glyphs.
std::string cp437_to_utf8(const std::string& text);

}  // namespace quibol
