// The key decoder: the bytes of a key source become keys.
//
// A key is a text: one byte for a character key, or two bytes (0 and the PC
// scan code) for a key without a character code.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "host/keys.h"

namespace quibol {

// Scan codes of the keys without a character code.
namespace scan {
inline constexpr unsigned char up = 72, down = 80, left = 75, right = 77, home = 71, end = 79,
                               page_up = 73, page_down = 81, insert = 82, del = 83, f1 = 59,
                               f10 = 68, f11 = 133, f12 = 134, unknown = 0;
}

// Turns bytes into keys: Enter (13, or 10 unless right after 13), Backspace
// (8 or 127, given as 8), Escape, and the ECMA-48 key sequences in their CSI
// and SS3 forms.
class Keyboard {
 public:
  explicit Keyboard(ByteSource& source) : source_(source) {}
  // Waits for the next key. End of input raises the device error.
  std::string wait();

 private:
  std::optional<std::string> decode(std::chrono::milliseconds wait);
  std::string decode_escape();
  std::optional<unsigned char> take(std::chrono::milliseconds wait);

  ByteSource& source_;
  std::optional<unsigned char> pushed_back_;
  bool last_was_cr_ = false;
};

}  // namespace quibol
