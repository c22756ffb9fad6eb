// The command line of quibol-check.
#pragma once

#include <string>
#include <vector>

#include "base/small_program.h"
#include "check/board_check.h"

namespace quibol {

// Its name, its usage and what --help shows after it.
SmallProgram check_program();

struct CheckOptions {
  CheckScope scope;
  bool json = false;
  ProgramQuery asked = ProgramQuery::none;
};

// --json, --all, --top N (also --top=N, N at least 1), and --help (also /?)
// or --version. A command line that is not of this form raises
// illegal-argument, the detail saying why.
CheckOptions parse_check_options(const std::vector<std::string>& arguments);

}  // namespace quibol
