// Naming the rows of a case table. A parameterised test takes its cases from
// a table of structs whose `what` field says what each row is about: the row
// prints as that text wherever GoogleTest shows the parameter, as in the line
// of a failing case, and test_name makes a test's name of it.
//
//   namespace {
//   using case_table::PrintTo;
//   struct ScanCase {
//     const char* what;
//     ...
//   };
//   INSTANTIATE_TEST_SUITE_P(Listings, ScanTest, ::testing::ValuesIn(scans),
//                            case_table::test_name);
#pragma once

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quibol::case_table {

template <typename Case>
concept Named = requires(const Case& row, std::ostream& out) {
  out << row.what;
};

// Found through the using-declaration in the namespace of the case struct;
// being constrained, it is preferred to GoogleTest's printer of raw bytes.
template <Named Case>
void PrintTo(const Case& row, std::ostream* out) {
  *out << row.what;
}

// The row's `what` with every character that may not stand in a test's
// name turned into '_'.
struct TestName {
  template <Named Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::ostringstream what;
    what << info.param.what;
    std::string name = what.str();
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)))
        c = '_';
    }
    return name;
  }
};
inline constexpr TestName test_name;

}  // namespace quibol::case_table
