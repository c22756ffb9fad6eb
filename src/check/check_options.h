// The command line of quibol-check.
#pragma once

#include <string>
#include <vector>

#include "base/small_program.h"
#include "check/board_check.h"

namespace quibol {

// Its name, its usage and what --help shows after it.
SmallProgram check_program();

// What the run is to write: the report (or the JSON document), the one line
// of --due, or the bulletin of the next close.
enum class CheckAnswer { report, due, bulletin };

struct CheckOptions {
  CheckScope scope;
  bool json = false;
  CheckAnswer answer = CheckAnswer::report;
  ProgramQuery asked = ProgramQuery::none;
};

// --json, --all, --top N, --history N (also --top=N and --history=N, N at
// least 1), --due or --bulletin alone, and --help (also /?) or --version.
// A command line that is not of this form raises illegal-argument, the
// detail saying why.
CheckOptions parse_check_options(const std::vector<std::string>& arguments);

}  // namespace quibol
