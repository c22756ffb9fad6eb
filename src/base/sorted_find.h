// Finding a value in a sorted vector when the values are mostly asked for in
// their order: the place after the last one found is tried first, so that a
// pass in order costs a comparison or two for each, and a binary search is
// made only where the order breaks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quibol {

// The index of an element equal to `value`, the one at `hint` when it is,
// else the first; `sorted.size()` when none is.
template <typename T, typename U>
std::size_t sorted_find(const std::vector<T>& sorted, std::size_t hint, const U& value) {
  if (hint < sorted.size() && sorted[hint] == value)
    return hint;
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), value);
  if (at == sorted.end() || *at != value)
    return sorted.size();
  return static_cast<std::size_t>(at - sorted.begin());
}

}  // namespace quibol
