// The address-space limits that a test of a program short of memory runs
// it under.
#pragma once

#include <functional>
#include <vector>

namespace quibol {

// The least memory the system's loader can start a program in depends on
// the machine and the build, so it is searched for: `starts(limit)` tells
// whether the program got past its loader under that limit. The limits
// given start there and go up in steps of 32 KiB for 3 MiB, where a run
// fails at one step after another; none where the program cannot start
// even in 128 MiB.
inline std::vector<long> address_space_limits(const std::function<bool(long)>& starts) {
  long least = 1 << 22;
  long enough = 1 << 27;
  if (!starts(enough))
    return {};
  while (enough - least > (1 << 12)) {
    const long middle = least + (enough - least) / 2;
    (starts(middle) ? enough : least) = middle;
  }
  std::vector<long> limits;
  for (long limit = enough; limit <= enough + (3 << 20); limit += 1 << 15)
    limits.push_back(limit);
  return limits;
}

}  // namespace quibol
