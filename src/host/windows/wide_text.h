// Text between the program and Windows: the program's names and paths are
// DOS bytes in code page 437, as the board's files hold them; Windows takes
// UTF-16.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quibol {

// Every byte of code page 437 has its character.
std::wstring wide_from_dos(const std::string& bytes);

// A character that code page 437 does not have becomes "?", which no file
// name holds, so such a name is never mistaken for another.
std::string dos_from_wide(const std::wstring& text);

// UTF-16 as UTF-8, for the sysop's reason lines.
std::string utf8_from_wide(const std::wstring& text);

// What a Windows call that fills a buffer gives: `call(buffer, size)`
// returns the length it wrote, or the size it needs (the final null
// included) when the buffer is short, or 0 when it fails; the buffer grows
// until it is enough. Empty when the call gave 0, with GetLastError still
// telling why.
std::wstring filled_by(const std::function<unsigned long(wchar_t*, unsigned long)>& call,
                       std::size_t first_size);

}  // namespace quibol
