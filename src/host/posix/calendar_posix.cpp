#include "host/calendar.h"

#include <ctime>

namespace quibol {

std::int64_t seconds_now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

LocalTime local_time_of(std::int64_t seconds) {
  const auto moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&moment, &local);
  // A leap second is shown as the last second of its minute.
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          local.tm_hour,
          local.tm_min,
          local.tm_sec < 60 ? local.tm_sec : 59,
          static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace quibol
