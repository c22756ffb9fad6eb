// Text values: the number rules, rounding to a 16-bit integer, cuts, joins,
// comparison, the date text and the command tail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/civil_date.h"

namespace quibol {

// A text is a sequence of code page 437 bytes.
using Text = std::string;
inline constexpr std::size_t max_text_length = 32750;

// Raises text-too-long when the text is longer than a text may be.
const Text& checked_text(const Text& text);

// The number-text rule: never fails; no digits gives 0.
double number_value(const Text& text);
// The number-to-text rule: a leading blank or "-", then at most 7
// significant digits.
Text number_text(double number);
// Nearest whole number, halves to even; outside -32768..32767 is overflow.
std::int16_t to_int16(double number);

// Bytes from `start` (counting from 1), at most `length` of them.
Text substring(const Text& text, long start, long length);
long text_length(const Text& text);
Text join(const Text& first, const Text& second);

// MM-DD-YYYY.
Text date_text(const CivilDate& date);

// The tail the program was started with: its arguments joined by blanks,
// leading blanks removed, trailing blanks kept.
Text command_tail(const std::vector<std::string>& arguments);

}  // namespace quibol
