// quibol-cmd: the command interpreter that quibol /U runs. It understands the
// commands QUIBOL hands it, in their DOS form, and refuses everything else;
// nothing is ever passed on to a host shell.
//
//   DIR <path> [> <file> | >> <file>]   one directory in the MS-DOS 6.22 layout
//   IF [NOT] EXIST <file> <command>
//   DEL <pattern>, ERASE <pattern>       wildcards in the last component; a
//                                        directory means every file in it
//
// Paths are DOS paths, mapped to the host as QUIBOL maps its own files. A
// path may be quoted, whole or in part ("C:\My BBS\X", C:\"My BBS"\X), as
// QUIBOL quotes a data directory that holds a blank; a > inside quotes is
// part of the name.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/file_system.h"
#include "host/process.h"

namespace quibol {

inline constexpr const char* interpreter_usage = "Usage: quibol-cmd /C <command>";

inline constexpr int command_done = 0;
inline constexpr int command_failed = 1;

// Runs the command of "/C <command>", given as two arguments or as one
// (further arguments are joined to the command with blanks). A listing goes to
// `out` unless redirected; every failure and refusal is told on `err`.
// Returns command_done, or command_failed for a refused or failed command.
int run_interpreter(FileSystem& fs, ProcessEnvironment& processes, Clock& clock,
                    const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);

}  // namespace quibol
