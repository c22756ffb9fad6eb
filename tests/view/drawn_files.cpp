#include "view/drawn_files.h"

#include <cstdio>

namespace quibol {

namespace {

std::string colour_code(int attribute) {
  char code[8];
  std::snprintf(code, sizeof code, "@%02X@", attribute);
  return code;
}

// Every attribute on a letter of its own, 64 to a line, then each
// background under blanks.
std::string every_attribute() {
  std::string content = "@CLS@";
  for (int attribute = 0; attribute < 256; ++attribute) {
    content += colour_code(attribute) + static_cast<char>('A' + attribute % 26);
    if (attribute % 64 == 63)
      content += "\r\n";
  }
  for (int background = 0; background < 16; ++background)
    content += colour_code(background * 16 + 7) + "    ";
  return content + "@07@\r\n";
}

// Lines of 200, 80, 79 and 81 columns, colours changing inside them.
std::string long_lines() {
  std::string content = "@0A@";
  for (int column = 0; column < 200; ++column) {
    if (column % 37 == 0)
      content += colour_code(0x10 + column % 7 + 8);
    content += static_cast<char>('a' + column % 26);
  }
  content += "\r\n@0E@" + std::string(80, '=') + "\r\n@4F@" + std::string(79, '-') + "\r\n@07@" +
             std::string(81, '+') + "\r\nend\r\n";
  return content;
}

// Every byte but the line ends and byte 26, 64 to a line, in yellow on
// blue; "@" among them stands before letters that make no code.
std::string every_byte() {
  std::string content = "@1E@";
  int count = 0;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == '\r' || byte == '\n' || byte == 26)
      continue;
    content += static_cast<char>(byte);
    if (++count % 64 == 0)
      content += "\r\n";
  }
  return content + "\r\n";
}

std::string blink() {
  return "@8E@NO WINNER!@07@ @F0@black on grey@87@ grey@0F@ plain \r\n@8C@\xDB\xDF\xDC\r\n";
}

std::string clears() {
  return "old screen\r\nmore of it\r\n@1F@@CLS@blue screen\r\n@07@@CLS@@0E@the last one, "
         "and names: @FIRST@ @SYSOP@\r\n@PAUSE@after the pause\r\n";
}

std::string clear_in_colour() {
  return "old screen\r\n@4E@@CLS@on red\r\n";
}

}  // namespace

std::vector<DrawnFile> drawn_files() {
  return {
      {"every attribute", every_attribute()},
      {"long lines", long_lines(), true},
      {"every byte", every_byte()},
      {"blink", blink()},
      {"clears", clears()},
      {"clear in colour", clear_in_colour(), false, true},
  };
}

bool is_acted_on(unsigned char byte) {
  switch (byte) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 26:
    case 27:
      return true;
    default:
      return false;
  }
}

}  // namespace quibol
