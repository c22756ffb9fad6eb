// What quibol-check foresees of the next close is what quibol /R then does,
// over boards drawn from seeds: the winner, the score and the award, the
// no-winner bulletin, an abandoned close that changes nothing, and every
// player and index line /R names on standard error.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/check_runs.h"
#include "check/random_board.h"

namespace quibol {
namespace {

class Prediction : public ::testing::TestWithParam<unsigned> {};

TEST_P(Prediction, IsWhatTheCloseDoes) {
  const RandomBoard board = random_board(GetParam());
  const Foreseen rules = foreseen(board);
  // Beyond 50 lines the report only counts the players it passes over.
  ASSERT_LT(rules.mentioned, 50u);
  InstallationTree tree;
  lay_out(board, tree);

  // The check tells the board as the rules make it, in process and as the
  // program's document.
  const BoardCheck check = check_in_process(tree);
  EXPECT_EQ(keys_of(check), rules.findings);
  EXPECT_EQ(standings_of(check), rules.standings);
  EXPECT_EQ(winner_of(check), rules.winner);
  const json::Value document = check_document(tree);
  EXPECT_EQ(keys_of(document), keys_of(check));
  EXPECT_EQ(standings_of(document), standings_of(check));
  EXPECT_EQ(winner_of(document), winner_of(check));

  const CloseReport said = expect_close_as_foreseen(check, tree);
  // Nothing else but the reason of a close that stopped.
  EXPECT_EQ(said.other_lines.size(), close_stops(check) ? 1u : 0u)
      << testing::PrintToString(said.other_lines);
}

INSTANTIATE_TEST_SUITE_P(Boards, Prediction, ::testing::Range(1u, 31u));

}  // namespace
}  // namespace quibol
