// The host's local calendar, which each side of the host reads its own way;
// the system clock's ticks are the same everywhere.
#pragma once

#include <cstdint>

#include "base/civil_date.h"

namespace quibol {

// The moment now, in seconds since the epoch.
std::int64_t seconds_now();

// The local date and time of a moment, in seconds since the epoch.
LocalTime local_time_of(std::int64_t seconds);

}  // namespace quibol
