// The number rules: number_value never fails and agrees with the plain
// forms, to_int16 rounds to the nearest or raises overflow, and number_text
// reads back as the number it was made from.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "base/error.h"
#include "check.h"
#include "textio/text.h"

namespace {

using quibol::ErrorKind;
using quibol::Text;

bool is_start_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The value of the two forms simple enough to know for sure: a sign and up
// to 15 digits, or &H and up to 4 hexadecimal digits, each ended by a
// character that cannot continue the number.
std::optional<double> plain_value(const Text& text) {
  std::size_t at = 0;
  while (at < text.size() && is_start_blank(text[at]))
    ++at;
  if (text.compare(at, 2, "&H") == 0 || text.compare(at, 2, "&h") == 0) {
    at += 2;
    unsigned pattern = 0;
    int digits = 0;
    for (; at < text.size() && hex_digit(text[at]) >= 0; ++at, ++digits)
      pattern = pattern * 16 + static_cast<unsigned>(hex_digit(text[at]));
    if (digits == 0 || digits > 4)
      return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern));
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    negative = text[at++] == '-';
  double value = 0;
  int digits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
    value = value * 10 + (text[at] - '0');
  if (digits == 0 || digits > 15)
    return std::nullopt;
  if (at < text.size() && std::strchr(".eEdD", text[at]) != nullptr && text[at] != '\0')
    return std::nullopt;
  return negative ? -value : value;
}

void check_rounding(double number) {
  std::int16_t rounded = 0;
  try {
    rounded = quibol::to_int16(number);
  } catch (const quibol::Error& error) {
    FUZZ_CHECK(error.kind() == ErrorKind::overflow);
    // Only a number that rounds outside the 16-bit range overflows.
    FUZZ_CHECK(!(number > -32768.5 && number < 32767.5));
    return;
  }
  FUZZ_CHECK(std::fabs(rounded - number) <= 0.5);
  if (std::fabs(rounded - number) == 0.5)
    FUZZ_CHECK(rounded % 2 == 0);

  const Text text = quibol::number_text(rounded);
  FUZZ_CHECK(!text.empty() && (text[0] == ' ' || text[0] == '-'));
  FUZZ_CHECK((text[0] == '-') == (rounded < 0));
  FUZZ_CHECK(text.size() <= 7);
  FUZZ_CHECK(quibol::number_value(text) == rounded);
}

void check_number_text(double number) {
  if (!std::isfinite(number)) {
    // An infinity or NaN has no number text: it is the overflow error.
    bool refused = false;
    try {
      quibol::number_text(number);
    } catch (const quibol::Error& error) {
      refused = error.kind() == ErrorKind::overflow;
    }
    FUZZ_CHECK(refused);
    return;
  }
  const Text text = quibol::number_text(number);
  FUZZ_CHECK(!text.empty());
  FUZZ_CHECK(text[0] == (number < 0 ? '-' : ' '));
  FUZZ_CHECK(text.back() != ' ' && text.back() != '.');
  if (std::fabs(number) >= 1e-30 && std::fabs(number) <= 1e30) {
    // Seven significant digits.
    const double back = quibol::number_value(text);
    FUZZ_CHECK(std::fabs(back - number) <= std::fabs(number) * 1e-6);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text(reinterpret_cast<const char*>(data), size);

  const double value = quibol::number_value(text);
  FUZZ_CHECK(!std::isnan(value));
  if (const auto expected = plain_value(text))
    FUZZ_CHECK(value == *expected);
  check_rounding(value);
  if (std::isfinite(value))
    check_number_text(value);

  // The same rules on any bit pattern of a double, NaN and infinities too.
  if (size >= sizeof(double)) {
    double raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    check_rounding(raw);
    check_number_text(raw);
  }
  return 0;
}
