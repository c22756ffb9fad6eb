// A program run on pipes whose reader has gone before it starts, as
// `quibol /R | true` runs it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/piped_run.h"

namespace quibol {

// Which standard outputs of a piped run are pipes closed at their reading
// end before the program starts, so that every write to them fails (and
// raises SIGPIPE, which the program starts with at its default, as a shell
// starts it). What goes to a closed one stays empty in the PipedRun.
enum class ClosedOutputs { output, output_and_error };

// As run_piped, with the outputs closed.
PipedRun run_with_closed_outputs(ClosedOutputs closed, const std::vector<std::string>& argv,
                                 const std::string& cwd = {}, const Environment& environment = {},
                                 const std::string& stdin_bytes = {},
                                 std::chrono::milliseconds timeout = default_timeout);

}  // namespace quibol
