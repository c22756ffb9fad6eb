// Days and moments of the host's local calendar, as the DOS date and time
// services gave them to the program.
#pragma once

#include <cstdint>

namespace quibol {

struct CivilDate {
  int year;
  int month;  // 1-12
  int day;    // 1-31
};

struct LocalTime {
  CivilDate date;
  int hour;    // 0-23
  int minute;  // 0-59
  int second = 0;
  // How far the local calendar is ahead of UTC at that moment, in minutes
  // (west of Greenwich it is behind: negative).
  int utc_offset_minutes = 0;
};

// The moment a local time stands for, in seconds since the epoch.
std::int64_t seconds_since_epoch(const LocalTime& time);

}  // namespace quibol
