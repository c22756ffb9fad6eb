#include "host/windows/key_events.h"

#include <windows.h>

#include "host/windows/wide_text.h"

namespace quibol {

namespace {

struct KeySequence {
  unsigned short virtual_key;
  const char* bytes;
};

// As xterm sends them.
constexpr KeySequence sequences[] = {
    {VK_UP, "\x1b[A"},      {VK_DOWN, "\x1b[B"},    {VK_RIGHT, "\x1b[C"},  {VK_LEFT, "\x1b[D"},
    {VK_HOME, "\x1b[H"},    {VK_END, "\x1b[F"},     {VK_PRIOR, "\x1b[5~"}, {VK_NEXT, "\x1b[6~"},
    {VK_INSERT, "\x1b[2~"}, {VK_DELETE, "\x1b[3~"}, {VK_F1, "\x1bOP"},     {VK_F2, "\x1bOQ"},
    {VK_F3, "\x1bOR"},      {VK_F4, "\x1bOS"},      {VK_F5, "\x1b[15~"},   {VK_F6, "\x1b[17~"},
    {VK_F7, "\x1b[18~"},    {VK_F8, "\x1b[19~"},    {VK_F9, "\x1b[20~"},   {VK_F10, "\x1b[21~"},
    {VK_F11, "\x1b[23~"},   {VK_F12, "\x1b[24~"},
};

}  // namespace

std::string key_event_bytes(unsigned short virtual_key, wchar_t character) {
  if (character != 0) {
    // Half of a pair stands for a character beyond code page 437 anyway.
    if (character >= 0xD800 && character <= 0xDFFF)
      return {};
    if (character < 0x80)
      return std::string(1, static_cast<char>(character));
    const std::string byte = dos_from_wide(std::wstring(1, character));
    return byte == "?" ? std::string() : byte;
  }
  for (const KeySequence& key : sequences) {
    if (key.virtual_key == virtual_key)
      return key.bytes;
  }
  return {};
}

}  // namespace quibol
