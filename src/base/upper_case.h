// The upper-case rule shared by the prompts, the file layer and the command tail.
#pragma once

#include <string>

namespace quibol {

// a-z become A-Z and seven code page 437 letters become their capitals
// (132->142, 148->153, 129->154, 130->144, 164->165, 134->143, 135->128);
// every other byte is kept. The length never changes.
std::string to_upper(const std::string& text);

// a-z as A-Z; every other byte as it is: the rule of DOS names and numbers.
inline char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The form in which two names match without regard to case: every letter
// that code page 437 has in both cases as its capital (to_upper, and the
// ae ligature 145 as 146).
std::string fold_case(const std::string& text);

}  // namespace quibol
