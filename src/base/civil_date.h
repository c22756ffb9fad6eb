// Days and moments of the host's local calendar, as the DOS date and time
// services gave them to the program.
#pragma once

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
};

}  // namespace quibol
