// Windows times: a FILETIME counts 100-nanosecond steps from 1601; the
// program counts seconds from 1970, rounded down as the other hosts round
// them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quibol {

inline constexpr std::int64_t file_time_steps_per_second = 10'000'000;
inline constexpr std::int64_t seconds_from_1601_to_1970 = 11'644'473'600;

inline std::uint64_t joined(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

inline std::int64_t unix_seconds(const FILETIME& time) {
  const std::int64_t steps =
      static_cast<std::int64_t>(joined(time.dwHighDateTime, time.dwLowDateTime)) -
      seconds_from_1601_to_1970 * file_time_steps_per_second;
  return steps / file_time_steps_per_second - (steps % file_time_steps_per_second < 0 ? 1 : 0);
}

inline FILETIME file_time_of(std::int64_t seconds) {
  const auto steps = static_cast<std::uint64_t>((seconds + seconds_from_1601_to_1970) *
                                                file_time_steps_per_second);
  return {static_cast<DWORD>(steps & 0xFFFFFFFFu), static_cast<DWORD>(steps >> 32)};
}

}  // namespace quibol
