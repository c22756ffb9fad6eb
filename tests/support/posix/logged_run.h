// The real program run as an event batch runs it over an installation.
#pragma once

#include <string>

#include "support/installation_tree.h"
#include "support/posix/pty_terminal.h"

namespace quibol {

// Runs the program with the switch, standard input a pipe that is closed at
// once and standard output the log file: returns the status, with out
// holding the log and err what went to standard error.
PipedRun run_logged(const std::string& binary, const InstallationTree& site,
                    const std::string& switch_text);

}  // namespace quibol
