#include "base/civil_date.h"

#include <chrono>

namespace quibol {

std::int64_t seconds_since_epoch(const LocalTime& time) {
  using namespace std::chrono;
  const sys_days day{year_month_day{year{time.date.year},
                                    month{static_cast<unsigned>(time.date.month)},
                                    std::chrono::day{static_cast<unsigned>(time.date.day)}}};
  const std::int64_t local_seconds = day.time_since_epoch().count() * std::int64_t{86400} +
                                     time.hour * 3600 + time.minute * 60 + time.second;
  return local_seconds - std::int64_t{time.utc_offset_minutes} * 60;
}

}  // namespace quibol
