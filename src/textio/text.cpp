#include "textio/text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/error.h"
#include "base/upper_case.h"

namespace quibol {

namespace {

constexpr std::size_t significant_digits = 18;
constexpr long max_exponent = 9999;
constexpr int shown_digits = 7;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int digit_of(char c) {
  if (is_digit(c))
    return c - '0';
  const char upper = upper_ascii(c);
  if (upper >= 'A' && upper <= 'F')
    return upper - 'A' + 10;
  return -1;
}

// "&H1F", "&O17", "&Q17", "&B101" and "&17": a 16-bit pattern read as a
// signed integer. `i` is just past the "&".
double radix_value(std::string_view text, std::size_t i) {
  if (i >= text.size())
    return 0;
  int base = 8;
  switch (upper_ascii(text[i])) {
    case 'H':
      base = 16;
      ++i;
      break;
    case 'O':
    case 'Q':
      ++i;
      break;
    case 'B':
      base = 2;
      ++i;
      break;
    default:
      break;  // the character is the first octal digit
  }
  std::uint32_t value = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    const int digit = digit_of(text[i]);
    if (digit < 0 || digit >= base)
      break;
    any_digit = true;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > 0xFFFF)
      return 0;
  }
  if (!any_digit)
    return 0;
  return value >= 0x8000 ? static_cast<double>(static_cast<std::int32_t>(value) - 0x10000)
                         : static_cast<double>(value);
}

// The digits times ten to the power, rounded once by the C library. Beyond
// the range of a double the value stays the largest one there is, so that
// every later step has a finite number to work with. (Kept out of line: the
// plain whole numbers of a record need none of its room on the stack.)
[[gnu::noinline]] double scaled_value(std::string_view digits, long power) {
  const std::string scaled = std::string(digits) + "e" + std::to_string(power);
  const double value = std::strtod(scaled.c_str(), nullptr);
  return std::isfinite(value) ? value : DBL_MAX;
}

// The exponent that may follow a number's digits at `i`: E or D, a sign and
// digits; 0 where none follows.
long exponent_at(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  if (i >= n || (text[i] != 'E' && text[i] != 'e' && text[i] != 'D' && text[i] != 'd'))
    return 0;
  ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long exponent = 0;
  for (; i < n && is_digit(text[i]); ++i)
    exponent = std::min(exponent * 10 + (text[i] - '0'), max_exponent);
  return negative ? -exponent : exponent;
}

// Sign, digits with at most one point, and an exponent. The first 18
// significant digits are kept as a digit string whose scale is counted
// apart; the C library then rounds the whole once.
double decimal_value(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  char digits[significant_digits];
  std::size_t count = 0;
  long scale = 0;
  bool any_digit = false;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_digit(c))
      break;
    any_digit = true;
    if (count == 0 && c == '0') {
      if (point)
        --scale;
    } else if (count < significant_digits) {
      digits[count++] = c;
      if (point)
        --scale;
    } else if (!point) {
      ++scale;
    }
  }
  if (!any_digit)
    return 0;

  const long exponent = exponent_at(text, i);
  if (count == 0)
    return 0;
  // A whole number of up to 15 digits is exact as a double: no conversion
  // is needed to find it.
  if (scale + exponent == 0 && count <= 15) {
    double whole = 0;
    for (std::size_t n = 0; n < count; ++n)
      whole = whole * 10 + (digits[n] - '0');
    return negative ? -whole : whole;
  }

  const double value = scaled_value(std::string_view(digits, count), scale + exponent);
  return negative ? -value : value;
}

}  // namespace

const Text& checked_text(const Text& text) {
  if (text.size() > max_text_length) {
    raise(ErrorKind::text_too_long, std::to_string(text.size()) + " bytes");
  }
  return text;
}

double number_value(const Text& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
    ++i;
  if (i < text.size() && text[i] == '&')
    return radix_value(text, i + 1);
  return decimal_value(text, i);
}

Text number_text(double number) {
  if (!std::isfinite(number))
    raise(ErrorKind::overflow, "number text of a non-finite number");
  if (number == 0)
    return " 0";

  // Seven significant digits, rounded once: "d.dddddde+XX".
  char scaled[40];
  std::snprintf(scaled, sizeof scaled, "%.*e", shown_digits - 1, std::fabs(number));
  std::string digits;
  digits += scaled[0];
  digits.append(scaled + 2, shown_digits - 1);
  const int exponent = std::atoi(scaled + shown_digits + 2);
  digits.erase(digits.find_last_not_of('0') + 1);
  const int count = static_cast<int>(digits.size());

  Text text = number < 0 ? "-" : " ";
  if (exponent >= 0 && exponent < shown_digits) {
    const int whole_digits = exponent + 1;
    if (count <= whole_digits) {
      text += digits + std::string(static_cast<std::size_t>(whole_digits - count), '0');
    } else {
      text.append(digits, 0, static_cast<std::size_t>(whole_digits));
      text += '.';
      text.append(digits, static_cast<std::size_t>(whole_digits));
    }
  } else if (exponent < 0 && count - exponent - 1 <= shown_digits) {
    text += '.';
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else {
    // Too many places for plain digits: BASIC's scaled form, 1.234568E+07.
    text += digits[0];
    if (count > 1) {
      text += '.';
      text.append(digits, 1);
    }
    char power[16];
    std::snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text += power;
  }
  return text;
}

std::int16_t to_int16(double number) {
  if (!std::isfinite(number))
    raise(ErrorKind::overflow, "not a finite number");
  // Halves go to the even neighbour whatever rounding mode the host is in.
  double whole = std::floor(number);
  const double fraction = number - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) != 0))
    whole += 1;
  if (whole < -32768 || whole > 32767) {
    raise(ErrorKind::overflow, number_text(number) + " is outside the 16-bit range");
  }
  return static_cast<std::int16_t>(whole);
}

Text substring(const Text& text, long start, long length) {
  if (start < 1 || length < 0) {
    raise(ErrorKind::illegal_argument,
          "substring from " + std::to_string(start) + " for " + std::to_string(length));
  }
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size())
    return {};
  return text.substr(from, static_cast<std::size_t>(length));
}

long text_length(const Text& text) {
  return static_cast<long>(text.size());
}

Text join(const Text& first, const Text& second) {
  if (first.size() + second.size() > max_text_length) {
    raise(ErrorKind::text_too_long, std::to_string(first.size() + second.size()) + " bytes");
  }
  Text joined;
  joined.reserve(first.size() + second.size());
  joined += first;
  joined += second;
  return joined;
}

Text date_text(const CivilDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

Text command_tail(const std::vector<std::string>& arguments) {
  Text tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0)
      tail += ' ';
    tail += arguments[i];
  }
  tail.erase(0, tail.find_first_not_of(' '));
  return tail;
}

}  // namespace quibol
