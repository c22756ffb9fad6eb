// The value rules: number text both ways, rounding to 16 bits, cuts, joins,
// comparison, the date text and the command tail.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/raised.h"
#include "textio/text.h"

namespace quibol {
namespace {

struct ValueCase {
  Text text;
  double value;
};

TEST(NumberValue, ReadsTheNumberTextRule) {
  const std::vector<ValueCase> cases = {
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"12abc", 12},
      {" -3.5", -3.5},
      {"1 2", 1},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1D3", 1000},
      {"1d-2", 0.01},
      {"2.5E+2", 250},
      {"1E", 1},
      {"1E+", 1},
      {".5", 0.5},
      {"+.25", 0.25},
      {"-", 0},
      {".", 0},
      {"+", 0},
      {"-0", 0},
      {"1.2.3", 1.2},
      {"007", 7},
      {"0.000123", 0.000123},
      {"\t\n 42", 42},
      {"\r42", 0},
      {"42,7", 42},
      {"32767", 32767},
      {"-32768", -32768},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H0000FFFF", -1},
      {"&H10000", 0},
      {"&HG", 0},
      {"&H", 0},
      {"&", 0},
      {"&O17", 15},
      {"&Q17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&9", 0},
      {"&B101", 5},
      {"&B2", 0},
      {"&HFF rest", 255},
      {"-&H10", 0},
      // The first 18 significant digits count, later ones only the scale.
      {"1234567890123456789", 1234567890123456780.0},
      {"0.1234567890123456789", 0.123456789012345678},
      {"1E-9999", 0},
  };
  for (const ValueCase& c : cases) {
    EXPECT_DOUBLE_EQ(number_value(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumberValue, ExponentsBeyondTheRangeStayFinite) {
  EXPECT_EQ(number_value("1E99999"), DBL_MAX);
  EXPECT_EQ(number_value("-9E400"), -DBL_MAX);
}

struct TextCase {
  double number;
  Text text;
};

TEST(NumberText, WritesSignThenAtMostSevenDigits) {
  const std::vector<TextCase> cases = {
      {0, " 0"},
      {-0.0, " 0"},
      {5, " 5"},
      {-12, "-12"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {3.5, " 3.5"},
      {1000, " 1000"},
      {1234567, " 1234567"},
      {1234567.8, " 1234568"},
      {123.4567, " 123.4567"},
      {0.1, " .1"},
      {1.0 / 3, " .3333333"},
      {0.0000001, " .0000001"},
      {9999999.6, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {-100000000, "-1E+08"},
      {0.00000001, " 1E-08"},
      {0.000123456789, " 1.234568E-04"},
      {1e300, " 1E+300"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(number_text(c.number), c.text) << c.number;
  }
}

TEST(NumberText, WhatItWritesReadsBack) {
  for (double number : {0.0, 1.0, -7.0, 32767.0, -32768.0, 0.5, 12.25, 1234567.0, 1e-8}) {
    EXPECT_DOUBLE_EQ(number_value(number_text(number)), number) << number;
  }
}

TEST(NumberText, ANonFiniteNumberIsOverflow) {
  EXPECT_EQ(kind_raised([] { number_text(INFINITY); }), ErrorKind::overflow);
  EXPECT_EQ(kind_raised([] { number_text(NAN); }), ErrorKind::overflow);
}

struct RoundCase {
  double number;
  int rounded;
};

TEST(ToInt16, RoundsToNearestWithHalvesToEven) {
  const std::vector<RoundCase> cases = {
      {2.5, 2},         {3.5, 4},           {-2.5, -2},         {-3.5, -4},       {0.5, 0},
      {1.5, 2},         {-0.5, 0},          {2.4999, 2},        {2.5001, 3},      {-2.6, -3},
      {32767.4, 32767}, {-32768.5, -32768}, {-32768.4, -32768}, {32766.5, 32766}, {0, 0},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(to_int16(c.number), c.rounded) << c.number;
  }
}

TEST(ToInt16, OutsideTheRangeIsOverflow) {
  for (double number : {32767.5, 32768.0, -32768.6, -32769.0, 1e10, DBL_MAX,
                        static_cast<double>(INFINITY), static_cast<double>(NAN)}) {
    EXPECT_EQ(kind_raised([&] { to_int16(number); }), ErrorKind::overflow) << number;
  }
}

struct SubstringCase {
  Text text;
  long start;
  long length;
  Text result;
};

TEST(Substring, CutsFromAOneBasedStart) {
  const std::vector<SubstringCase> cases = {
      {"abc", 2, 5, "bc"}, {"abc", 4, 1, ""},  {"abc", 1, 0, ""}, {"abc", 1, 3, "abc"},
      {"abc", 3, 1, "c"},  {"abc", 99, 2, ""}, {"", 1, 1, ""},
  };
  for (const SubstringCase& c : cases) {
    EXPECT_EQ(substring(c.text, c.start, c.length), c.result)
        << c.text << " from " << c.start << " for " << c.length;
  }
}

TEST(Substring, AStartBelowOneOrANegativeLengthIsIllegal) {
  EXPECT_EQ(kind_raised([] { substring("abc", 0, 1); }), ErrorKind::illegal_argument);
  EXPECT_EQ(kind_raised([] { substring("abc", -1, 1); }), ErrorKind::illegal_argument);
  EXPECT_EQ(kind_raised([] { substring("abc", 1, -1); }), ErrorKind::illegal_argument);
}

TEST(Join, StopsAtTheTextLimit) {
  const Text half(max_text_length / 2, 'x');
  EXPECT_EQ(join("ab", "cd"), "abcd");
  EXPECT_EQ(text_length(join(half, half)), static_cast<long>(max_text_length));
  EXPECT_EQ(kind_raised([&] { join(half, half + "x"); }), ErrorKind::text_too_long);
  EXPECT_EQ(&checked_text(half), &half);
  EXPECT_EQ(kind_raised([] { checked_text(Text(max_text_length + 1, 'y')); }),
            ErrorKind::text_too_long);
}

TEST(DateText, IsMonthDayYear) {
  EXPECT_EQ(date_text({2000, 1, 1}), "01-01-2000");
  EXPECT_EQ(date_text({1996, 3, 7}), "03-07-1996");
  EXPECT_EQ(date_text({2099, 12, 31}), "12-31-2099");
}

struct TailCase {
  std::vector<std::string> arguments;
  Text tail;
};

TEST(CommandTail, JoinsArgumentsAndDropsOnlyLeadingBlanks) {
  const std::vector<TailCase> cases = {
      {{}, ""},           {{"/B"}, "/B"},        {{"  /B"}, "/B"},
      {{"/B  "}, "/B  "}, {{"/r", "x"}, "/r x"}, {{"\t/B"}, "\t/B"},
      {{"", "/B"}, "/B"}, {{"   "}, ""},         {{" a ", " b"}, "a   b"},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(command_tail(c.arguments), c.tail);
  }
}

}  // namespace
}  // namespace quibol
