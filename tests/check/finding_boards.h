// Boards made to show one kind of finding each, and what a check and the
// close after it must make of such a board. The table of boards any host
// can hold is here; check_posix_tests adds those only a POSIX host can.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check/check_runs.h"
#include "support/installation_tree.h"

namespace quibol {

struct Expected {
  FindingKey key;
  std::string subject;  // as the report's line begins
};

struct FindingCase {
  const char* what;
  // What becomes of the healthy board (lay_out_healthy).
  std::function<void(const InstallationTree&)> fault;
  std::vector<Expected> findings;
  int status;  // of quibol-check
};

// The boards of any host.
const std::vector<FindingCase>& finding_cases();

// The check finds on the board what the row expects, and no more, in
// process, in the report with its verdict first and in the document, ends
// with the row's status, and quibol /R then does what it said.
void expect_finding_board(const FindingCase& row, const InstallationTree& tree);

}  // namespace quibol
