// What quibol-check foresees of the next close is what quibol /R then does,
// over boards drawn from seeds, on any host: the winner, the score and the
// award, the no-winner bulletin byte for byte, an abandoned close that
// changes nothing, and every player and index line /R names on standard
// error. (check_posix_tests draws several hundred more, with what only a
// POSIX host can hold.)
#include <gtest/gtest.h>

#include "check/random_board.h"

namespace quibol {
namespace {

class Prediction : public ::testing::TestWithParam<unsigned> {};

TEST_P(Prediction, IsWhatTheCloseDoes) {
  const RandomBoard board = random_board(GetParam());
  InstallationTree tree;
  lay_out(board, tree);
  expect_drawn_board(board, tree);
}

INSTANTIATE_TEST_SUITE_P(Boards, Prediction, ::testing::Range(1u, 31u));

}  // namespace
}  // namespace quibol
