// Running a command line through the command interpreter named by COMSPEC.
#pragma once

#include "console/console.h"
#include "textio/host.h"
#include "textio/text.h"

namespace quibol {

// The interpreter cuts what it is handed at this many characters.
inline constexpr std::size_t max_command_length = 124;

// Starts COMSPEC with "/C" and the first 124 characters of the command line,
// waits, ignores the outcome and puts the console back as it was. Without
// COMSPEC raises illegal-argument; an interpreter that cannot be started
// raises the matching error.
void run_command(FileSystem& fs, Console& console, const Text& command_line);

}  // namespace quibol
