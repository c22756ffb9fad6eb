// A command line as Windows hands it over: one string of UTF-16, which the
// C runtime of the program splits into its arguments.
#pragma once

#include <string>
#include <vector>

namespace quibol {

// The arguments, the program first, joined by blanks so that the child's C
// runtime splits them back as they are: an argument is quoted when it is
// empty or holds a blank, a tab or a quote, and its backslashes are doubled
// only where a quote follows them.
std::wstring command_line_of(const std::vector<std::wstring>& arguments);

// The arguments after the program's own name, split as the C runtime splits
// them, each in code page 437.
std::vector<std::string> dos_arguments_of(const std::wstring& line);

}  // namespace quibol
