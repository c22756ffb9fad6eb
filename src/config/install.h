// The installation wizard (/N): asks the sysop for the home directory, the
// time bank and the winner's bulk time, creates the data directory, writes
// QUIBOL.CFG and a fresh WINNER.DAT.
#pragma once

#include "run/ending.h"
#include "run/services.h"

namespace quibol {

Ending run_install(Services& run);

}  // namespace quibol
