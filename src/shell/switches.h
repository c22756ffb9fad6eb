// The switches quibol answers to and the operation each one runs.
#pragma once

#include <vector>

#include "shell/shell.h"

namespace quibol {

const std::vector<Switch>& program_switches();

}  // namespace quibol
