#include "base/upper_case.h"

namespace quibol {

char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string to_upper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    const auto byte = static_cast<unsigned char>(c);
    unsigned char mapped = byte;
    if (byte >= 'a' && byte <= 'z') {
      mapped = static_cast<unsigned char>(byte - 'a' + 'A');
    } else {
      // The code page 437 letters that have a capital of their own.
      switch (byte) {
        case 132:
          mapped = 142;
          break;  // a umlaut
        case 148:
          mapped = 153;
          break;  // o umlaut
        case 129:
          mapped = 154;
          break;  // u umlaut
        case 130:
          mapped = 144;
          break;  // e acute
        case 164:
          mapped = 165;
          break;  // n tilde
        case 134:
          mapped = 143;
          break;  // a ring
        case 135:
          mapped = 128;
          break;  // c cedilla
        default:
          break;
      }
    }
    c = static_cast<char>(mapped);
  }
  return upper;
}

std::string fold_case(const std::string& text) {
  std::string folded = to_upper(text);
  for (char& c : folded) {
    if (static_cast<unsigned char>(c) == 145)
      c = static_cast<char>(146);  // ae ligature
  }
  return folded;
}

}  // namespace quibol
