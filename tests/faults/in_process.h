// Runs one operation of the program in this process, as the real main does,
// but with keys from a script and the host file system behind a
// FaultHost, over an InstallationTree.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "faults/sites.h"
#include "support/fault_host.h"

namespace quibol {

struct InProcessRun {
  int status = -1;
  // What the run had to say on standard error.
  std::string report;
  // The 25 rows of the final screen, trailing blanks removed.
  std::array<std::string, 25> rows;
  // No file the run opened was left open.
  bool files_closed = false;
  // The operation kept retrying a failure and had to be stopped.
  bool runaway = false;
  std::string journal;
};

// The current directory is the tree's home, QUIBOL_DRIVE_C its drive and
// COMSPEC the built quibol-cmd while the operation runs. An operation that
// goes on calling the file system far beyond what any run needs is stopped.
InProcessRun run_in_process(const InstallationTree& tree, const std::string& switch_text,
                            const std::string& keys, const std::vector<Fault>& faults);

// The same, returning the number of calls of `op` a run without faults made.
int count_calls(const InstallationTree& tree, const std::string& switch_text,
                const std::string& keys, FaultOp op);

// The screen as text, one row a line, for failure messages.
std::string screen_text(const InProcessRun& run);

}  // namespace quibol
