// A child's command line as Windows hands it over: one string, which the C
// runtime of the child splits back into its arguments.
#pragma once

#include <string>
#include <vector>

namespace quibol {

// The arguments, the program first, joined by blanks so that the child's C
// runtime splits them back as they are: an argument is quoted when it is
// empty or holds a blank, a tab or a quote, and its backslashes are doubled
// only where a quote follows them.
std::wstring command_line_of(const std::vector<std::wstring>& arguments);

}  // namespace quibol
