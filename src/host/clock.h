// The clock: the PC timer tick, the system date, the moment now, and the
// local time of a moment.
#pragma once

#include <cstdint>
#include <memory>

#include "base/civil_date.h"

namespace quibol {

inline constexpr double ticks_per_second = 18.20648193359375;

class Clock {
 public:
  virtual ~Clock() = default;
  // Tick n starts at n / ticks_per_second seconds of a monotonic clock.
  virtual std::uint64_t ticks() = 0;
  // Returns once the tick count has reached `tick`.
  virtual void wait_until_tick(std::uint64_t tick) = 0;
  // Today's date on the host's local calendar.
  virtual CivilDate today() = 0;
  // The moment now, in seconds since the epoch.
  virtual std::int64_t now() = 0;
  // The local date and time of a moment, in seconds since the epoch.
  virtual LocalTime local_time(std::int64_t seconds) = 0;
};

std::unique_ptr<Clock> make_system_clock();

}  // namespace quibol
