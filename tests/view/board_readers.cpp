#include "view/board_readers.h"

#include <cctype>
#include <string>

#include "support/fake_console.h"
#include "view/displays.h"

namespace quibol {

namespace {

// A caller's screen: the attribute of the moment and the glyphs shown in it.
class CallerScreen {
 public:
  void show(char byte) {
    apply_attribute();
    screen_.print(std::string(1, byte));
  }
  void line_end() { screen_.end_line(); }
  void clear() {
    apply_attribute();
    screen_.clear();
  }
  unsigned char attribute = 0x07;
  Screen screen_;

 private:
  void apply_attribute() {
    screen_.set_colour(foreground_of(attribute) + (blinks(attribute) ? 16 : 0),
                       background_of(attribute));
  }
};

// The ECMA-48 colours of the Ctrl-A letters as PC colours.
int pc_colour_of_letter(char letter) {
  const std::string letters = "KBGCRMYW";  // in the PC's order
  return static_cast<int>(letters.find(static_cast<char>(std::toupper(letter))));
}

}  // namespace

Screen read_ctrl_a(std::string_view bytes, const CallerNames& names) {
  CallerScreen caller;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      caller.line_end();
      ++at;
    } else if (c == '\x01' && at + 1 < bytes.size()) {
      const char operand = bytes[++at];
      unsigned char& attribute = caller.attribute;
      if (const int colour = pc_colour_of_letter(operand); colour >= 0) {
        attribute = static_cast<unsigned char>((attribute & 0xF8) | colour);
      } else if (operand >= '0' && operand <= '7') {
        const int ansi = operand - '0';
        const int pc = pc_colour_of_letter("KRGYBMCW"[ansi]);
        attribute = static_cast<unsigned char>((attribute & 0x8F) | (pc << 4));
      } else if (operand == 'H' || operand == 'h') {
        attribute |= 0x08;
      } else if (operand == 'I' || operand == 'i') {
        attribute |= 0x80;
      } else if (operand == 'N' || operand == 'n') {
        attribute = 0x07;
      } else if (operand == 'L' || operand == 'l') {
        caller.clear();
      } else if (operand == 'A' || operand == 'a') {
        caller.show('\x01');
      }
    } else if (c == '@' && bytes.substr(at, 7) == "@FIRST@") {
      for (const char n : names.first)
        caller.show(n);
      at += 6;
    } else if (c == '@' && bytes.substr(at, 7) == "@SYSOP@") {
      for (const char n : names.sysop)
        caller.show(n);
      at += 6;
    } else {
      caller.show(c);
    }
  }
  return caller.screen_;
}

Screen read_pipe(std::string_view bytes) {
  CallerScreen caller;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    const std::string_view code = bytes.substr(at, 3);
    if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      caller.line_end();
      ++at;
    } else if (code == "|CL") {
      caller.clear();
      at += 2;
    } else if (code == "|PA") {
      at += 2;
    } else if (code.size() == 3 && c == '|' && std::isdigit(static_cast<unsigned char>(code[1])) &&
               std::isdigit(static_cast<unsigned char>(code[2])) &&
               (code[1] - '0') * 10 + (code[2] - '0') <= 31) {
      const int number = (code[1] - '0') * 10 + (code[2] - '0');
      unsigned char& attribute = caller.attribute;
      if (number < 16)
        attribute = static_cast<unsigned char>((attribute & 0xF0) | number);
      else if (number < 24)
        attribute = static_cast<unsigned char>((attribute & 0x0F) | ((number - 16) << 4));
      else
        attribute = static_cast<unsigned char>((attribute & 0x0F) | ((number - 24) << 4) | 0x80);
      at += 2;
    } else {
      caller.show(c);
    }
  }
  return caller.screen_;
}

Screen terminal_view(std::string_view display_file, const CallerNames& names) {
  FakeConsole fake;
  ConsoleDisplay display(fake.console, false);
  show_display_file(display_file, names, display);
  return fake.console.screen();
}

}  // namespace quibol
