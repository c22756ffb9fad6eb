// Each kind of finding on a board made to show it, on any host: found in
// process, in the report (its subject at the start of its line, its kind at
// the end) and in the JSON document, with the subject right, no finding
// besides the ones the board's fault brings, and the exit status and the
// verdict that go with them; then quibol /R does what the check said it
// would. (check_posix_tests has the boards only a POSIX host can hold:
// flags of the kernel, mounts, pipes and links, twins spelt but for case.)
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "check/check_report.h"
#include "check/check_runs.h"
#include "check/finding_boards.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/crlf.h"

namespace quibol {
namespace {

using case_table::PrintTo;
namespace fs = std::filesystem;

class FindingOfKind : public ::testing::TestWithParam<FindingCase> {};

TEST_P(FindingOfKind, IsToldWithItsSubject) {
  const FindingCase& row = GetParam();
  InstallationTree tree;
  lay_out_healthy(tree);
  row.fault(tree);
  expect_finding_board(row, tree);
}

INSTANTIATE_TEST_SUITE_P(Boards, FindingOfKind, ::testing::ValuesIn(finding_cases()),
                         case_table::test_name);

// The reason /R ends on when no line of the bulletin can hold the winner's
// name names QUIBOL.BUL, as the check does.
TEST(BulletinBeyondTheTextLimit, TheCloseNamesQuibolBul) {
  InstallationTree tree;
  lay_out_healthy(tree);
  std::vector<std::string> record = player_lines(23);
  record[0] = std::string(32700, 'W');
  tree.write_data("23.DAT", crlf_lines(record));
  const PipedRun close = run_switch(tree, "/R");
  EXPECT_EQ(close.status, 1);
  EXPECT_NE(close.err.find("quibol /R: cannot write " + std::string(data_directory_path) +
                           "QUIBOL.BUL ("),
            std::string::npos)
      << close.err;
  EXPECT_NE(close.err.find("): a text longer than 32,750 bytes\n"), std::string::npos) << close.err;
}

}  // namespace
}  // namespace quibol
