// Clock seam: the PC timer tick and the system date.
#pragma once

#include <cstdint>
#include <memory>

namespace quibol {

inline constexpr double ticks_per_second = 18.20648193359375;

struct CivilDate {
  int year;
  int month;  // 1-12
  int day;    // 1-31
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Tick n starts at n / ticks_per_second seconds of a monotonic clock.
  virtual std::uint64_t ticks() = 0;
  // Returns once the tick count has reached `tick`.
  virtual void wait_until_tick(std::uint64_t tick) = 0;
  // Today's date on the host's local calendar.
  virtual CivilDate today() = 0;
};

std::unique_ptr<Clock> make_system_clock();

}  // namespace quibol
