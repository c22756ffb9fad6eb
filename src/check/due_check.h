// quibol-check --due: whether a close is due, from the last close that
// QUIBOL.HIS remembers, so that a catch-up after the machine was off and a
// close by hand never both close one period.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/clock.h"
#include "host/file_system.h"
#include "host/process.h"
#include "ops/history.h"
#include "textio/text.h"

namespace quibol {

// The shortest time between two closes: a weekly game (period W) closes
// once in 6 days at the least, a monthly one (M) once in 27; any other
// period letter (N) has none.
std::optional<std::int64_t> least_time_between_closes(const Text& period);

struct DueAnswer {
  bool due = true;
  std::string line;  // which, and why, as one sentence
};

// Whether a close is due at the moment `now` (seconds since the epoch),
// after the last close, if there is one: due when there is none, when the
// period has no shortest time, once that time has gone by, and also where
// the last close lies more than a day after now (the clock was wrong then,
// or is now: a board whose clock went back must not stop closing).
DueAnswer close_due(const Text& period, const std::optional<ClosedPeriod>& last, std::int64_t now,
                    Clock& clock);

// The same for the board of the Wildcat home that is the current directory:
// its period from QUIBOL.CFG, its last close from QUIBOL.HIS. A line of
// QUIBOL.HIS that is no close's is passed by, as the history leaves it
// out. Raises, as quibol-check does, where the board cannot be checked:
// no QUIBOL.CFG or one without its period line, no data directory, a
// QUIBOL.HIS that cannot be read.
DueAnswer check_due(FileSystem& fs, ProcessEnvironment& processes, Clock& clock);

}  // namespace quibol
