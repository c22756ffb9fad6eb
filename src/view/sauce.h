// SAUCE, the record of 128 bytes that ANSI art carries after its end (a
// Ctrl-Z) to tell viewers and boards its title, author and date, and how to
// show it: the width of its lines, how many rows it fills and its font.
#pragma once

#include <cstdint>
#include <string>

#include "base/civil_date.h"
#include "textio/text.h"

namespace quibol {

struct SauceRecord {
  Text title;   // code page 437, cut to 35 characters
  Text author;  // cut to 20
  CivilDate date{};
  std::uint64_t file_size = 0;  // the art's bytes before the Ctrl-Z
  int width = 80;
  int lines = 0;  // the rows it fills once shown
  Text font = "IBM VGA";
};

// The Ctrl-Z that ends the art, then the record, for a file of the ANSi
// type of the character data type (blinking, not iCE colours).
std::string sauce_trailer(const SauceRecord& record);

}  // namespace quibol
