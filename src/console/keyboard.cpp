#include "console/keyboard.h"

#include <algorithm>

#include "base/error.h"

namespace quibol {

namespace {

using std::chrono::milliseconds;

// How long the rest of a key sequence may take to arrive from a terminal;
// an Escape with nothing after it for this long is the Escape key.
constexpr milliseconds sequence_wait{30};

std::string no_character(unsigned char scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

bool is_parameter(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}

struct KeyCode {
  int code;  // the final byte, or the number of an ESC [ n ~ sequence
  unsigned char scan;
};

// The final bytes that name a key alike in CSI and SS3 sequences.
constexpr KeyCode final_bytes[] = {
    {'A', scan::up},     {'B', scan::down},   {'C', scan::right}, {'D', scan::left},
    {'H', scan::home},   {'F', scan::end},    {'P', scan::f1},    {'Q', scan::f1 + 1},
    {'R', scan::f1 + 2}, {'S', scan::f1 + 3},
};

// The VT220 form ESC [ n ~.
constexpr KeyCode tilde_numbers[] = {
    {1, scan::home},    {7, scan::home},    {2, scan::insert},  {3, scan::del},
    {4, scan::end},     {8, scan::end},     {5, scan::page_up}, {6, scan::page_down},
    {11, scan::f1},     {12, scan::f1 + 1}, {13, scan::f1 + 2}, {14, scan::f1 + 3},
    {15, scan::f1 + 4}, {17, scan::f1 + 5}, {18, scan::f1 + 6}, {19, scan::f1 + 7},
    {20, scan::f1 + 8}, {21, scan::f10},    {23, scan::f11},    {24, scan::f12},
};

template <std::size_t n>
unsigned char scan_of(const KeyCode (&table)[n], int code) {
  for (const KeyCode& entry : table) {
    if (entry.code == code) {
      return entry.scan;
    }
  }
  return scan::unknown;
}

}  // namespace

std::string Keyboard::wait() {
  std::optional<std::string> key = decode(milliseconds{-1});
  if (!key)
    raise(Error(ErrorKind::device, "end of keyboard input")
              .because("the input ended while a question waited for an answer"));
  return *key;
}

std::optional<unsigned char> Keyboard::take(milliseconds wait) {
  if (pushed_back_) {
    const unsigned char byte = *pushed_back_;
    pushed_back_.reset();
    return byte;
  }
  return source_.next(wait);
}

std::optional<std::string> Keyboard::decode(milliseconds wait) {
  for (;;) {
    const std::optional<unsigned char> byte = take(wait);
    if (!byte)
      return std::nullopt;
    const bool after_cr = last_was_cr_;
    last_was_cr_ = *byte == 13;
    switch (*byte) {
      case 10:
        // The LF of a CR LF pair belongs to the Enter already given.
        if (after_cr)
          continue;
        return std::string{'\r'};
      case 127:
        return std::string{'\b'};
      case 27:
        return decode_escape();
      default:
        return std::string{static_cast<char>(*byte)};
    }
  }
}

std::string Keyboard::decode_escape() {
  // A pipe has no timing: only the next byte tells a sequence from Escape.
  const milliseconds wait = source_.is_terminal() ? sequence_wait : milliseconds{-1};
  const std::optional<unsigned char> introducer = take(wait);
  if (!introducer)
    return std::string{'\x1b'};
  if (*introducer != '[' && *introducer != 'O') {
    pushed_back_ = introducer;
    return std::string{'\x1b'};
  }

  std::optional<unsigned char> byte = take(wait);
  if (*introducer == '[' && byte == '[') {
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    byte = take(wait);
    if (byte && *byte >= 'A' && *byte <= 'E')
      return no_character(scan::f1 + (*byte - 'A'));
    return no_character(scan::unknown);
  }

  // Parameters (digits, with ';' before modifiers), intermediates, a final byte.
  int first_parameter = 0;
  bool in_first = true;
  bool plain = true;  // no private marker or intermediate byte
  while (byte && is_parameter(*byte)) {
    if (*byte >= '0' && *byte <= '9') {
      if (in_first && first_parameter < 1000)
        first_parameter = first_parameter * 10 + (*byte - '0');
    } else if (*byte == ';') {
      in_first = false;
    } else {
      plain = false;
    }
    byte = take(wait);
  }
  while (byte && is_intermediate(*byte)) {
    plain = false;
    byte = take(wait);
  }
  if (!byte)
    return no_character(scan::unknown);
  if (!is_final(*byte)) {
    // Not part of any sequence: the sequence was cut short and this byte is
    // a key of its own.
    pushed_back_ = byte;
    return no_character(scan::unknown);
  }
  if (!plain)
    return no_character(scan::unknown);
  if (*introducer == '[' && *byte == '~')
    return no_character(scan_of(tilde_numbers, first_parameter));
  return no_character(scan_of(final_bytes, *byte));
}

}  // namespace quibol
