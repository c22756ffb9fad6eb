// A key the Windows console reports as an event, as the bytes a terminal
// sends for it, so that the one key decoder reads both hosts' keys.
#pragma once

#include <string>

namespace quibol {

// The bytes of a key press: its character as a code page 437 byte, or, for
// a key without one, the escape sequence of an ECMA-48 terminal (the arrows,
// Home, End, the page keys, Insert, Delete, F1-F12). Empty for a key that
// sends nothing (Shift alone, a character code page 437 lacks).
std::string key_event_bytes(unsigned short virtual_key, wchar_t character);

}  // namespace quibol
