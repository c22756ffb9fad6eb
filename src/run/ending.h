// How a run of quibol ends: the screen it leaves, its exit status, and the
// failure its report names. Every operation returns one, made where the run
// ends; the start-up sequence shows it.
#pragma once

#include <new>
#include <optional>

#include "base/error.h"
#include "run/report.h"
#include "textio/text.h"

namespace quibol {

struct Ending {
  int status = status_done;
  // The final message stands alone at this row, from column 1, on a screen
  // cleared in light grey on black; 0 leaves the screen as the operation
  // left it.
  int row = 0;
  Text message;
  std::optional<Error> failure;

  static Ending done(int row, Text message) { return {status_done, row, std::move(message), {}}; }
  static Ending failed(int row, Text message, Error failure) {
    return {status_failed, row, std::move(message), std::move(failure)};
  }
  // The screen stays as the operation drew it.
  static Ending as_shown() { return {}; }
};

// Runs one step of an operation: the failure that stopped it, if it failed.
// A failed allocation is such a failure too (memory_failure()), so that every
// step a run cannot finish ends it the way the step's own failure would.
template <typename Step>
std::optional<Error> failure_of(Step&& step) {
  try {
    step();
  } catch (const Error& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return memory_failure();
  }
  return std::nullopt;
}

}  // namespace quibol
