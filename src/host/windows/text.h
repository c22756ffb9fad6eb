// Text between the program and Windows: the program's names and paths are
// DOS bytes in code page 437, as the board's files hold them; Windows takes
// UTF-16.
#pragma once

#include <string>

namespace quibol {

// Every byte of code page 437 has its character.
std::wstring wide_from_dos(const std::string& bytes);

// A character that code page 437 does not have becomes "?", which no file
// name holds, so such a name is never mistaken for another.
std::string dos_from_wide(const std::wstring& text);

// UTF-16 as UTF-8, for the sysop's reason lines.
std::string utf8_from_wide(const std::wstring& text);

}  // namespace quibol
