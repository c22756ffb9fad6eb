// The Windows console's key events as the bytes a terminal sends, so that
// the one key decoder reads them as it reads a terminal's.
#include "host/windows/key_events.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "support/fake_console.h"

namespace quibol {
namespace {

// Virtual-key codes as Windows numbers them.
constexpr unsigned short vk_shift = 0x10;
constexpr unsigned short vk_escape = 0x1B;
constexpr unsigned short vk_return = 0x0D;
constexpr unsigned short vk_up = 0x26;
constexpr unsigned short vk_left = 0x25;
constexpr unsigned short vk_home = 0x24;
constexpr unsigned short vk_end = 0x23;
constexpr unsigned short vk_next = 0x22;
constexpr unsigned short vk_delete = 0x2E;
constexpr unsigned short vk_f1 = 0x70;
constexpr unsigned short vk_f10 = 0x79;
constexpr unsigned short vk_f12 = 0x7B;

struct EventCase {
  const char* what;
  unsigned short virtual_key;
  wchar_t character;
  std::string key;  // as the decoder returns it: a character, or NUL and the scan code
};

TEST(KeyEvents, EachKeyDecodesAsThePcKeyboardGaveIt) {
  const std::vector<EventCase> cases = {
      {"a letter", 'A', L'a', "a"},
      {"Enter", vk_return, L'\r', "\r"},
      {"u umlaut is 0x81 in code page 437", 'U', L'\u00FC', "\x81"},
      {"Up", vk_up, 0, std::string("\0H", 2)},
      {"Left", vk_left, 0, std::string("\0K", 2)},
      {"Home", vk_home, 0, std::string("\0G", 2)},
      {"End", vk_end, 0, std::string("\0O", 2)},
      {"PgDn", vk_next, 0, std::string("\0Q", 2)},
      {"Delete", vk_delete, 0, std::string("\0S", 2)},
      {"F1", vk_f1, 0, std::string("\0;", 2)},
      {"F10", vk_f10, 0, std::string("\0D", 2)},
      {"F12", vk_f12, 0, std::string("\0\x86", 2)},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedBytes bytes(key_event_bytes(c.virtual_key, c.character), true);
    Keyboard keyboard(bytes);
    EXPECT_EQ(keyboard.wait(), c.key);
    EXPECT_EQ(bytes.remaining(), 0u);
  }
}

TEST(KeyEvents, KeysThatSendNothingGiveNoBytes) {
  EXPECT_EQ(key_event_bytes(vk_shift, 0), "");
  EXPECT_EQ(key_event_bytes('X', L'\u20AC'), "") << "the euro sign is not in code page 437";
  EXPECT_EQ(key_event_bytes('X', static_cast<wchar_t>(0xD83D)), "") << "half of a pair";
  EXPECT_EQ(key_event_bytes(vk_escape, L'\x1b'), "\x1b") << "Escape stands alone";
}

}  // namespace
}  // namespace quibol
