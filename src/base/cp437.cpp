#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quibol {

namespace {

// The PC's glyphs: the symbols it shows for the control bytes, ASCII, the
// house symbol for 127, then the letters, box drawing and mathematics of
// 128-255. Byte 0 shows as a blank.
constexpr std::array<char32_t, 256> glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    // Every glyph of the table lies in the basic multilingual plane.
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The code page 437 byte 128-255 whose glyph is the character; none when the
// PC has no such letter or sign.
std::optional<char> high_byte_of(char32_t code) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (glyphs[byte] == code)
      return static_cast<char>(byte);
  }
  return std::nullopt;
}

// The length of the UTF-8 sequence at `at` and its character, or 0 when the
// bytes there are no UTF-8.
std::size_t decode_utf8(const std::string& text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (next & 0x3F);
  }
  return length;
}

}  // namespace

char32_t cp437_glyph(unsigned char byte) {
  return glyphs[byte];
}

std::string cp437_utf8(unsigned char byte) {
  std::string out;
  append_utf8(out, glyphs[byte]);
  return out;
}

std::string cp437_to_utf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    append_utf8(out, glyphs[static_cast<unsigned char>(c)]);
  return out;
}

std::string utf8_to_cp437(const std::string& utf8) {
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t code = 0;
    if (const std::size_t length = decode_utf8(utf8, at, code)) {
      if (code < 0x80) {
        out.push_back(static_cast<char>(code));
      } else {
        // The control glyphs (1-31, 127) stand for their bytes too.
        char byte = '?';
        for (int candidate = 1; candidate <= 0xFF; ++candidate) {
          if (glyphs[candidate] == code) {
            byte = static_cast<char>(candidate);
            break;
          }
        }
        out.push_back(byte);
      }
      at += length;
    } else {
      out.push_back(utf8[at]);
      ++at;
    }
  }
  return out;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string dos_name_to_utf8(std::string_view dos_name) {
  // Most names are ASCII, which both spell alike.
  if (is_ascii(dos_name))
    return std::string(dos_name);
  std::string out;
  out.reserve(dos_name.size());
  for (const char c : dos_name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out.push_back(c);
    else
      append_utf8(out, glyphs[byte]);
  }
  return out;
}

namespace {

void append_escaped(std::string& out, unsigned char byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

}  // namespace

std::string escaped_controls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 127)
      append_escaped(out, byte);
    else
      out += c;
  }
  return out;
}

std::string escaped_unless_utf8(const std::string& bytes) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    char32_t code = 0;
    if (const std::size_t length = decode_utf8(bytes, at, code)) {
      out.append(bytes, at, length);
      at += length;
    } else {
      append_escaped(out, static_cast<unsigned char>(bytes[at++]));
    }
  }
  return out;
}

std::string dos_spelling_of(const std::string& host_name) {
  if (is_ascii(host_name))
    return host_name;
  std::string out;
  out.reserve(host_name.size());
  std::size_t at = 0;
  while (at < host_name.size()) {
    char32_t code = 0;
    const std::size_t length = decode_utf8(host_name, at, code);
    if (length == 0)
      return host_name;
    if (code < 0x80)
      out.push_back(static_cast<char>(code));
    else
      out.push_back(high_byte_of(code).value_or('?'));
    at += length;
  }
  return out;
}

}  // namespace quibol
