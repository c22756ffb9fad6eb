// The key decoder and the prompts over it. The first byte chooses a terminal
// or a pipe and what reads the keys; in terminal mode a byte 255 stands for a
// moment in which nothing is typed. Every key is one byte or a byte 0 and a
// scan code, every prompt ends when the keys run out, and a line answer is
// never longer than the entry may be.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "check.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "support/fake_console.h"

namespace {

constexpr unsigned char gap_byte = 255;

bool known_scan_code(unsigned char code) {
  using namespace quibol::scan;
  return code == unknown || (code >= f1 && code <= f10) || code == f11 || code == f12 ||
         (code >= home && code <= del && code != 74 && code != 76 && code != 78);
}

void check_key(const std::string& key) {
  FUZZ_CHECK(key.size() == 1 || key.size() == 2);
  if (key.size() == 2) {
    FUZZ_CHECK(key[0] == '\0');
    FUZZ_CHECK(known_scan_code(static_cast<unsigned char>(key[1])));
  } else {
    // Line feeds become Enter and Delete becomes Backspace.
    FUZZ_CHECK(key[0] != '\n' && key[0] != '\x7f');
  }
}

// Runs `read` until the keys are used up, which raises the device error.
template <typename Read>
void until_input_ends(Read read, std::size_t bound) {
  for (std::size_t n = 0; n <= bound; ++n) {
    try {
      read();
    } catch (const quibol::Error& error) {
      FUZZ_CHECK(error.kind() == quibol::ErrorKind::device);
      return;
    }
  }
  FUZZ_CHECK(!"a prompt answered more often than there were keys");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const bool terminal = (data[0] & 1) != 0;
  const int reader = (data[0] >> 1) % 3;

  quibol::FakeConsole fake({}, terminal);
  for (std::size_t n = 1; n < size; ++n) {
    if (terminal && data[n] == gap_byte)
      fake.keys.add_gap();
    else
      fake.keys.add(std::string(1, static_cast<char>(data[n])));
  }

  switch (reader) {
    case 0:
      // Every key as the keyboard gives it, until the input ends.
      until_input_ends([&] { check_key(fake.keyboard.wait()); }, size);
      break;
    case 1:
      until_input_ends(
          [&] {
            const std::string answer = fake.console.read_line_answer("Minutes");
            FUZZ_CHECK(answer.size() <= quibol::max_entry_length);
            FUZZ_CHECK(fake.console.screen().cursor_row() >= 1 &&
                       fake.console.screen().cursor_row() <= 25);
          },
          size);
      FUZZ_CHECK(!fake.console.screen().cursor_visible());
      break;
    default:
      until_input_ends(
          [&] {
            const std::string letter = fake.console.read_hot_key("YN");
            FUZZ_CHECK(letter == "Y" || letter == "N");
          },
          size);
      break;
  }
  return 0;
}
