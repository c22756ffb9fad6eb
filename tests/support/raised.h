// What a call raised: the program reports every failure as an Error of some
// kind, so a test of a failure checks the kind (and at times the detail)
// that came out of the call.
//
//   EXPECT_EQ(kind_raised([&] { files.read_line(1); }), ErrorKind::input_past_end);
#pragma once

#include <optional>
#include <ostream>
#include <utility>

#include "base/error.h"

namespace quibol {

// The Error the call raised; nothing when it returned. Any other exception
// goes through to the test.
template <typename F>
std::optional<Error> error_raised(F&& call) {
  try {
    std::forward<F>(call)();
  } catch (const Error& error) {
    return error;
  }
  return std::nullopt;
}

// The kind of the Error the call raised; nothing when it returned.
template <typename F>
std::optional<ErrorKind> kind_raised(F&& call) {
  const std::optional<Error> error = error_raised(std::forward<F>(call));
  if (!error)
    return std::nullopt;
  return error->kind();
}

// Failure messages name the kind rather than its number.
inline void PrintTo(ErrorKind kind, std::ostream* out) {
  *out << error_kind_name(kind);
}

}  // namespace quibol
