#include "base/upper_case.h"

#include <array>

namespace quibol {

namespace {

using ByteMap = std::array<unsigned char, 256>;

// The capital of every byte: a-z and the code page 437 letters that have a
// capital of their own; every other byte is its own.
constexpr ByteMap capitals = [] {
  ByteMap map{};
  for (int byte = 0; byte < 256; ++byte)
    map[byte] = static_cast<unsigned char>(byte);
  for (int letter = 'a'; letter <= 'z'; ++letter)
    map[letter] = static_cast<unsigned char>(letter - 'a' + 'A');
  map[132] = 142;  // a umlaut
  map[148] = 153;  // o umlaut
  map[129] = 154;  // u umlaut
  map[130] = 144;  // e acute
  map[164] = 165;  // n tilde
  map[134] = 143;  // a ring
  map[135] = 128;  // c cedilla
  return map;
}();

// The capitals, and the ae ligature as its capital.
constexpr ByteMap folded = [] {
  ByteMap map = capitals;
  map[145] = 146;
  return map;
}();

std::string mapped(const std::string& text, const ByteMap& map) {
  std::string result = text;
  for (char& c : result)
    c = static_cast<char>(map[static_cast<unsigned char>(c)]);
  return result;
}

}  // namespace

std::string to_upper(const std::string& text) {
  return mapped(text, capitals);
}

std::string fold_case(const std::string& text) {
  return mapped(text, folded);
}

}  // namespace quibol
