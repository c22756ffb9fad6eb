#include "host/calendar.h"

#include <windows.h>

#include "host/windows/file_times.h"

namespace quibol {

std::int64_t seconds_now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return unix_seconds(now);
}

// The zone's rules for that very day, from the system's own zone settings
// (the C runtime's reading of TZ does not follow them).
LocalTime local_time_of(std::int64_t seconds) {
  const FILETIME moment = file_time_of(seconds);
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  if (!::FileTimeToSystemTime(&moment, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    local = universal;
  LocalTime time{
      {local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute, local.wSecond, 0};
  // The offset is what the local calendar shows beyond the moment itself.
  time.utc_offset_minutes = static_cast<int>((seconds_since_epoch(time) - seconds) / 60);
  return time;
}

}  // namespace quibol
