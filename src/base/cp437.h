// Code page 437, the PC's character set, and Unicode: the glyphs a screen
// shows for its bytes, and the characters a host's names are spelt in.
#pragma once

#include <string>
#include <string_view>

namespace quibol {

// The Unicode code point of the glyph that the PC shows for a byte; every
// byte has one, 0-31 and 127 included.
char32_t cp437_glyph(unsigned char byte);

// The glyph of a byte as UTF-8.
std::string cp437_utf8(unsigned char byte);

// A whole text of code page 437 bytes as UTF-8 glyphs.
std::string cp437_to_utf8(const std::string& text);

// A text typed on the host (UTF-8) in code page 437: every character the PC
// has a glyph for becomes that byte, any other becomes "?". Bytes that are
// not UTF-8 are taken as code page 437 already.
std::string utf8_to_cp437(const std::string& utf8);

// Whether every byte is below 128: a text that code page 437 and UTF-8 spell
// alike.
bool is_ascii(std::string_view text);

// A DOS name spelt in UTF-8, as a host whose names are UTF-8 spells it:
// bytes below 128 stay as they are, the letters and signs of 128-255 become
// their characters.
std::string dos_name_to_utf8(std::string_view dos_name);

// Host bytes for a report in UTF-8: UTF-8 as it is, every other byte as
// \xHH.
std::string escaped_unless_utf8(const std::string& bytes);

// A text with its control bytes (below 32, and 127) as \xHH, so that a line
// of a report that quotes it stays one line.
std::string escaped_controls(const std::string& text);

// The DOS spelling of a host name: a name in UTF-8 by its characters, "?"
// (which no DOS name holds) for one that code page 437 does not have; a name
// that is no UTF-8 by its bytes, as code page 437 already.
std::string dos_spelling_of(const std::string& host_name);

}  // namespace quibol
