#include "host/calendar.h"

#include <windows.h>

namespace quibol {

namespace {

// FILETIME counts 100-nanosecond steps from 1601; the epoch is 1970.
constexpr std::int64_t steps_per_second = 10'000'000;
constexpr std::int64_t epoch_in_steps = 116'444'736'000'000'000;

}  // namespace

std::int64_t seconds_now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const auto steps = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return (steps - epoch_in_steps) / steps_per_second;
}

// The zone's rules for that very day, from the system's own zone settings
// (the C runtime's reading of TZ does not follow them).
LocalTime local_time_of(std::int64_t seconds) {
  const auto steps = static_cast<std::uint64_t>(seconds * steps_per_second + epoch_in_steps);
  FILETIME moment{static_cast<DWORD>(steps & 0xFFFFFFFFu), static_cast<DWORD>(steps >> 32)};
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  if (!::FileTimeToSystemTime(&moment, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    local = universal;
  return {{local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute};
}

}  // namespace quibol
