// Running a command line through the command interpreter that stands for the
// DOS COMSPEC.
#pragma once

#include "host/process.h"
#include "textio/text.h"

namespace quibol {

// The interpreter cuts what it is handed at this many characters.
inline constexpr std::size_t max_command_length = 124;

// Starts the interpreter with "/C" and the first 124 characters of the
// command line and waits; returns the interpreter's exit status, which only
// the caller may look at. The interpreter is the one QUIBOL_COMSPEC names, or
// else the host's (COMSPEC on POSIX). Without one raises illegal-argument;
// an interpreter that cannot be started raises the matching error.
int run_command(ProcessEnvironment& processes, const Text& command_line, const AroundChild& screen);

}  // namespace quibol
