#include "host/clock.h"

#include <chrono>
#include <thread>

#include "host/calendar.h"

namespace quibol {

namespace {

// The timer runs at 1193180 / 65536 ticks per second, which is 298295 ticks
// every 16384 seconds; whole microseconds keep the arithmetic exact for a
// run of many months.
constexpr std::uint64_t ticks_per_period = 298295;
constexpr std::uint64_t microseconds_per_period = 16384ull * 1000000ull;
static_assert(static_cast<double>(ticks_per_period) * 1e6 / microseconds_per_period ==
              ticks_per_second);

class SystemClock : public Clock {
 public:
  std::uint64_t ticks() override {
    return elapsed_us() * ticks_per_period / microseconds_per_period;
  }

  void wait_until_tick(std::uint64_t tick) override {
    // The first microsecond that belongs to the tick, rounded up so that the
    // tick count has surely reached it on waking.
    const std::uint64_t start_us =
        (tick * microseconds_per_period + ticks_per_period - 1) / ticks_per_period;
    while (elapsed_us() < start_us) {
      std::this_thread::sleep_until(start_ + std::chrono::microseconds(start_us));
    }
  }

  CivilDate today() override { return local_time_of(seconds_now()).date; }

  std::int64_t now() override { return seconds_now(); }

  LocalTime local_time(std::int64_t seconds) override { return local_time_of(seconds); }

 private:
  std::uint64_t elapsed_us() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start_).count());
  }

  using Steady = std::chrono::steady_clock;
  Steady::time_point start_ = Steady::now();
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

}  // namespace quibol
