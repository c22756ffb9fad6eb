// quibol-check --bulletin: the very bytes of the QUIBOL.BUL that the next
// /R writes, today's date in it, for a winner, for nobody, for a game of no
// period and for a name of code page 437's letters; shown by quibol-view
// from standard input as from the file /R then wrote; and nothing, with
// status 3 and the verdict's reason, where the close would not go through.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/check_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/crlf.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// The bulletin the check wrote against the close's, the date in it the one
// the close wrote where the day changed between the two.
void expect_same_bulletin(std::string made, const std::string& written) {
  const std::size_t at = written.find("Ending ");
  if (at != std::string::npos)
    made = with_bulletin_date(made, written.substr(at + 7, 10));
  EXPECT_EQ(made, written);
}

struct BulletinCase {
  const char* what;
  std::function<void(const InstallationTree&)> lay_out;
  int status;
};

void set_period(const InstallationTree& tree, const std::string& period) {
  std::vector<std::string> config = current_config();
  config[5] = period;
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
}

const std::vector<BulletinCase> bulletin_cases = {
    {"of_a_winner", lay_out_healthy, 0},
    {"of_no_winner",
     [](const InstallationTree& tree) {
       build(Site::no_winner, tree);
       tree.write_data("WINNER.DAT", crlf_lines({"NO WINNER", "0", "X"}));
     },
     0},
    {"of_a_monthly_game",
     [](const InstallationTree& tree) {
       lay_out_healthy(tree);
       set_period(tree, "M");
     },
     0},
    {"of_a_game_of_no_period",
     [](const InstallationTree& tree) {
       lay_out_healthy(tree);
       set_period(tree, "N");
     },
     0},
    {"of_a_name_of_code_page_437_and_a_finding",
     [](const InstallationTree& tree) {
       lay_out_healthy(tree);
       std::vector<std::string> record = player_lines(23);
       record[0] = "\x8Erger \x01";
       tree.write_data("23.DAT", crlf_lines(record));
       tree.write_data("QUIBOL.IDX", crlf_lines({"17", "23", "42", "88"}));
     },
     1},
};

class NextBulletin : public ::testing::TestWithParam<BulletinCase> {};

TEST_P(NextBulletin, IsTheOneTheCloseWrites) {
  const BulletinCase& row = GetParam();
  InstallationTree tree;
  row.lay_out(tree);
  const PipedRun made = run_check(tree, {"--bulletin"});
  EXPECT_EQ(made.status, row.status) << made.err;
  EXPECT_EQ(made.err, "");
  const PipedRun shown_before =
      run_piped({QUIBOL_VIEW_BINARY, "-"}, tree.home().string(), tree.environment(), made.out);
  EXPECT_EQ(shown_before.status, 0) << shown_before.err;

  ASSERT_EQ(run_switch(tree, "/R").status, 0);
  const std::string written = tree.read_data("QUIBOL.BUL");
  expect_same_bulletin(made.out, written);
  const PipedRun shown_after =
      run_piped({QUIBOL_VIEW_BINARY, "QUIBOL.BUL"}, tree.data().string(), tree.environment());
  EXPECT_EQ(shown_after.status, 0) << shown_after.err;
  if (made.out == written) {
    EXPECT_EQ(shown_before.out, shown_after.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, NextBulletin, ::testing::ValuesIn(bulletin_cases),
                         case_table::test_name);

// No bulletin of a close that would not go through: nothing on standard
// output, the reason on standard error, status 3, and the board as it was.
TEST(NextBulletin, IsNoneWhereTheCloseWouldNotGoThrough) {
  InstallationTree tree;
  lay_out_healthy(tree);
  tree.write_data("QUIBOL.BUL", "@CLS@ last week's\r\n");
  tree.make_data_read_only("QUIBOL.BUL");
  const auto before = tree.snapshot();
  const PipedRun made = run_check(tree, {"--bulletin"});
  EXPECT_EQ(made.status, 3);
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(made.err.rfind("quibol-check: The next /R would not close the period: "
                           "C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL: ",
                           0),
            0u)
      << made.err;
  EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
  EXPECT_EQ(tree.snapshot(), before);
}

}  // namespace
}  // namespace quibol
