#include "console/keyboard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/fake_console.h"
#include "support/raised.h"

namespace quibol {
namespace {

// The braces make a string of two characters, so the leading zero is kept: key(59) holds the bytes
// 0 and 59. A C string would end at that zero.
std::string key(unsigned char scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

const std::string escape = "\x1b";
const std::string enter = "\r";
const std::string backspace = "\b";

// Every key of the bytes, up to the end of the input, where waiting for
// another raises.
std::vector<std::string> keys_of(ScriptedBytes& source) {
  Keyboard keyboard(source);
  std::vector<std::string> keys;
  for (;;) {
    try {
      keys.push_back(keyboard.wait());
    } catch (const Error&) {
      return keys;
    }
  }
}

// Prints each byte as a decimal number so that control bytes can be read in a failure: key(59)
// becomes "{ 0 59 }". The cast keeps 0xE4 at 228 where char is signed.
std::string shown(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& k : keys) {
    text += "{";
    for (char c : k) {
      text += ' ';
      text += std::to_string(static_cast<unsigned char>(c));
    }
    text += " }";
  }
  return text;
}

struct DecodeCase {
  std::string bytes;
  std::vector<std::string> keys;
};

TEST(Keyboard, DecodesBytesFromAPipeIntoKeys) {
  const std::vector<DecodeCase> cases = {
      {"a", {"a"}},
      {"yN", {"y", "N"}},
      {std::string(1, '\xE4'), {std::string(1, '\xE4')}},
      // Enter, and CR LF as a single Enter.
      {"\r", {enter}},
      {"\n", {enter}},
      {"\r\n", {enter}},
      {"\r\r", {enter, enter}},
      {"\r\n\n", {enter, enter}},
      {"\n\r\n", {enter, enter}},
      {"1\r\n2", {"1", enter, "2"}},
      // Backspace in both forms.
      {"\x7f", {backspace}},
      {"\b", {backspace}},
      // Function keys.
      {"\x1bOP", {key(59)}},
      {"\x1bOS", {key(62)}},
      {"\x1b[11~", {key(59)}},
      {"\x1b[15~", {key(63)}},
      {"\x1b[17~", {key(64)}},
      {"\x1b[21~", {key(68)}},
      {"\x1b[23~", {key(133)}},
      {"\x1b[24~", {key(134)}},
      {"\x1b[[A", {key(59)}},
      {"\x1b[[E", {key(63)}},
      // The cursor block, CSI and SS3.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key(72), key(80), key(77), key(75)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {key(72), key(80), key(77), key(75)}},
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {key(71), key(71), key(71), key(71)}},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {key(79), key(79), key(79), key(79)}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {key(73), key(81), key(82), key(83)}},
      // Modifiers change nothing.
      {"\x1b[1;5D", {key(75)}},
      {"\x1b[1;2P", {key(59)}},
      {"\x1b[3;5~", {key(83)}},
      {"\x1b[1;5H", {key(71)}},
      // Unknown sequences are consumed whole.
      {"\x1b[99~x", {key(0), "x"}},
      {"\x1b[Z", {key(0)}},
      {"\x1b[?1;2cz", {key(0), "z"}},
      {"\x1b[1 q", {key(0)}},
      {"\x1bOx", {key(0)}},
      {"\x1b[[Z", {key(0)}},
      // A sequence cut short by a byte that cannot be part of it.
      {"\x1b[1\r", {key(0), enter}},
      {"\x1b[", {key(0)}},
      // Escape on its own: the next byte is no sequence, or there is none.
      {"\x1bx", {escape, "x"}},
      {"\x1b\r", {escape, enter}},
      {"\x1b\x1bOP", {escape, key(59)}},
      {"\x1b", {escape}},
      {"ab\x1b", {"a", "b", escape}},
  };
  for (const DecodeCase& c : cases) {
    // A new source, and in keys_of a new keyboard, for each case, so no half-read sequence carries
    // over.
    ScriptedBytes source(c.bytes);
    EXPECT_EQ(keys_of(source), c.keys) << shown({c.bytes}) << " gave " << shown(keys_of(source));
  }
}

// The gap falls while the first Escape is being decoded and settles it as a key of its own, so O
// and P follow as plain characters. The unbroken sequence at the end still gives key(59).
TEST(Keyboard, OnATerminalEscapeAloneIsAnEscapeWithNothingAfterItForAMoment) {
  ScriptedBytes source("\x1b", true);
  source.add_gap();
  source.add("OP\x1bOP");
  EXPECT_EQ(keys_of(source), (std::vector<std::string>{escape, "O", "P", key(59)}));
}

TEST(Keyboard, WaitSkipsQuietMomentsAndRaisesTheDeviceErrorAtTheEnd) {
  ScriptedBytes source("", true);
  source.add_gap();
  source.add("\x1bOD");
  Keyboard keyboard(source);
  EXPECT_EQ(keyboard.wait(), key(75));
  EXPECT_EQ(kind_raised([&] { keyboard.wait(); }), ErrorKind::device)
      << "a key after the end of input";
}

}  // namespace
}  // namespace quibol
