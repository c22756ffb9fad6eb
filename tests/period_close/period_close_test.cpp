// The period close end to end: the real quibol /R over a temporary
// installation, its files checked byte for byte and its screens read back
// from a terminal emulator.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/bulletin_expect.h"
#include "support/case_table.h"
#include "support/posix/logged_run.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// Runs the built program with /R over an installation made for each test, in a pseudo-terminal,
// through a pipe or with its output logged to a file. A test writes the configuration, records and
// index first, waits for the program to end, and then checks the exit status, the final screen and
// the files left behind. Expected records come from the same PlayerRecord values that were
// written, either reset or untouched. Successful closes, refused setups, skipped players and
// failures after the player loop are covered in turn. This path ends in a backslash, so file names
// are joined straight onto it.
const std::string data_path = Installation::data_directory;

// Runs /R to its end in the pseudo-terminal, standard error apart, and
// checks its exit status.
std::unique_ptr<PtyTerminal> close_period(const Installation& site, int status = 0) {
  // Held by pointer so that the screen and the error text can still be read after the program has
  // ended. With standard error apart, its reports do not land on the screen that expect_alone
  // checks.
  auto term = std::make_unique<PtyTerminal>(std::vector<std::string>{QUIBOL_BINARY, "/R"},
                                            site.home(), site.environment(), TerminalSize{},
                                            PtyTerminal::ErrorOutput::apart);
  // Waiting comes before anything else is looked at: until the program ends, its files and screen
  // may still change. A wrong status is recorded and the test goes on, so the later checks add
  // their own detail.
  EXPECT_EQ(term->wait_exit(), status) << term->screen_text() << term->error_output();
  return term;
}

bool starts_with(const std::string& text, const std::string& start) {
  // A search backwards from position 0 can match there and nowhere else, so later text is not
  // scanned. An empty start matches any text.
  return text.rfind(start, 0) == 0;
}

// The screen holds this one text, in light grey on black, at the start of
// the row and nothing else.
void expect_alone(const PtyTerminal& term, int row, const std::string& text) {
  // Rows and columns count from 1. Going over the whole screen catches leftovers of the progress
  // display as well as a text in the wrong row.
  for (int r = 1; r <= VirtualTerminal::rows; ++r) {
    EXPECT_EQ(term.row_text(r), r == row ? text : "") << "row " << r << "\n" << term.screen_text();
  }
  for (int column = 1; column <= static_cast<int>(text.size()); ++column) {
    EXPECT_EQ(term.cell(row, column).foreground, 7) << "column " << column;
    EXPECT_EQ(term.cell(row, column).background, 0) << "column " << column;
  }
}

// The bulletin of today, allowing for a run that went past midnight.
void expect_winner_bulletin(const std::string& bytes, const std::string& date_before,
                            const std::string& period, const std::string& bulk_time,
                            const PlayerRecord& winner, const std::string& score) {
  // The caller has to take date_before ahead of the run; this one is taken after it. A run over
  // midnight from 03-07 to 03-08 may carry either date, so the second is tried when the day has
  // changed and the first does not match. On a single day there is one comparison, and a wrong
  // date fails.
  const std::string date_after = today_text();
  const std::string expected = expected_winner_bulletin(period, date_before, bulk_time, winner.name,
                                                        score, winner.statistics);
  if (date_after != date_before && bytes != expected) {
    EXPECT_EQ(bytes, expected_winner_bulletin(period, date_after, bulk_time, winner.name, score,
                                              winner.statistics));
  } else {
    EXPECT_EQ(bytes, expected);
  }
}

// Works on a copy and leaves the match counters, entries 4 to 9, as scoring set them, so the score
// is unaffected. "Ann Smith" with "7" gives alias "Ann", statistics "7", "7.5", "2.5" and "17",
// Bytes Banked "700" and reserved "r7".
PlayerRecord with_activity(PlayerRecord record, const std::string& name,
                           const std::string& times_played) {
  record.name = name;
  // "Cy Dee" gives "Cy " with a blank at its end, so a rewrite that trims the alias shows up too.
  record.alias = name.substr(0, 3);
  record.statistics[0] = times_played;
  record.statistics[1] = times_played + ".5";
  record.statistics[2] = "2.5";
  // Text is joined here, not added: "1" and "7" make "17".
  record.statistics[3] = "1" + times_played;
  // Values of its own in the lines that are kept or reset, so that a record
  // written back with another player's values, or with its reserved line
  // kept, shows.
  record.bytes_banked = times_played + "00";
  record.reserved = "r" + times_played;
  return record;
}

// --- Winners -------------------------------------------------------------

struct WinnerCase {
  const char* what;
  std::vector<Player> players;
  std::size_t winner;  // position in players
  // The winner's six match counters added up and rounded to a whole number, as the bulletin prints
  // it.
  std::string score;
};

class WinnerTest : public ::testing::TestWithParam<WinnerCase> {};

TEST_P(WinnerTest, ScoresResetsAwardsAndAnnounces) {
  const WinnerCase& c = GetParam();
  Installation site;
  site.write_config("30", "W");
  site.add_players(c.players);
  // An older bulletin is already there, so bytes left over from it would show in the comparison of
  // the whole file.
  site.write_data("QUIBOL.BUL", std::string(5000, 'x') + "\r\n");
  const std::string date = today_text();

  const auto term = close_period(site);

  // The final text stands in row 11 when there is a winner and in row 1 when there is none.
  expect_alone(*term, 11, "Done!");
  const PlayerRecord& winner = c.players[c.winner].record;
  expect_winner_bulletin(site.read_data("QUIBOL.BUL"), date, "W", "30", winner, c.score);
  for (std::size_t n = 0; n < c.players.size(); ++n) {
    const PlayerRecord& record = c.players[n].record;
    // The winner's 50 is the record's default banked time of 20 plus the 30 configured above. The
    // others keep their own 20, so an award given to the wrong player fails on two records.
    EXPECT_EQ(site.read_data(c.players[n].id + ".DAT"),
              n == c.winner ? record.reset_bytes("50") : record.reset_bytes())
        << c.players[n].id;
  }
}

// In the first case the sums are 5, 5 and 6, so position 2 wins with 6. In the second both players
// reach 5 and the earlier index line wins. In the third 0.4 + 0.4 = 0.8 rounds to 1, where
// rounding each counter first would give 0 and no winner; the other player's 0.3 rounds to 0. In
// the last, 4 beats 2 provided the name with its comma is read as one line.
INSTANTIATE_TEST_SUITE_P(
    PeriodClose, WinnerTest,
    ::testing::Values(WinnerCase{"the last player scores most",
                                 {{"17", with_activity(scoring({"2", "0", "3"}), "Ann Smith", "7")},
                                  {"23", with_activity(scoring({"0", "5"}), "Bob Jones", "8")},
                                  {"31", with_activity(scoring({"1", "1", "1", "1", "1", "1"}),
                                                       "Cy Dee", "9")}},
                                 2,
                                 "6"},
                      WinnerCase{"the first of equal scores wins",
                                 {{"17", with_activity(scoring({"2", "0", "3"}), "Ann Smith", "7")},
                                  {"23", with_activity(scoring({"0", "5"}), "Bob Jones", "8")}},
                                 0,
                                 "5"},
                      WinnerCase{"fractions are summed before the one rounding",
                                 {{"17", with_activity(scoring({"0.4", "0.4"}), "Ann Smith", "7")},
                                  {"23", with_activity(scoring({"0.3"}), "Bob Jones", "8")}},
                                 0,
                                 "1"},
                      // A reading that split the name at its comma would take
                      // every later value from the line before its own.
                      WinnerCase{"a name holding a comma",
                                 {{"17", with_activity(scoring({"0", "2"}), "Ann Smith", "7")},
                                  {"23", with_activity(scoring({"4"}), "Jones, Bob", "8")}},
                                 1,
                                 "4"}),
    case_table::test_name);

// --- No winner -----------------------------------------------------------

struct NoWinnerCase {
  const char* what;
  std::vector<Player> players;
};

class NoWinnerTest : public ::testing::TestWithParam<NoWinnerCase> {};

TEST_P(NoWinnerTest, ResetsEveryoneAndExplainsTheRules) {
  const NoWinnerCase& c = GetParam();
  Installation site;
  // Bulk time and period differ from the winner tests, so a bulletin that printed a fixed 30 would
  // fail here.
  site.write_config("45", "M");
  site.add_players(c.players);

  const auto term = close_period(site);

  expect_alone(*term, 1, "Done!");
  expect_no_winner_bulletin(site.read_data("QUIBOL.BUL"), "45");
  for (const Player& player : c.players) {
    // Without a winner nobody is awarded: each record is reset and keeps its own banked time, with
    // none of the 45 added.
    EXPECT_EQ(site.read_data(player.id + ".DAT"), player.record.reset_bytes()) << player.id;
  }
}

// A score has to round to more than 0 to win. An index without players, counters that are empty or
// no number, a total of -3 + 1 = -2 and a 0.4 that rounds to 0 all end without a winner.
INSTANTIATE_TEST_SUITE_P(
    PeriodClose, NoWinnerTest,
    ::testing::Values(
        NoWinnerCase{"an empty index", {}},
        NoWinnerCase{"every score 0", {{"17", scoring({})}, {"23", scoring({"0", "abc", ""})}}},
        NoWinnerCase{"a negative total", {{"17", scoring({"-3", "1"})}, {"23", scoring({"0.4"})}}}),
    case_table::test_name);

// --- The award -----------------------------------------------------------

struct AwardCase {
  std::string banked_time;
  std::string bulk_time;
  std::string new_banked_time;
  // Most cases are about the banked time, so they leave the matches and the score at these
  // defaults. A case that sets one has to set the other to fit.
  std::vector<std::string> matches = {"2"};
  std::string score = "2";
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of
// AwardCase. The struct has no `what` to be named by; a case prints as "20 plus 30".
void PrintTo(const AwardCase& c, std::ostream* os) {
  *os << c.banked_time << " plus " << c.bulk_time;
}

class AwardTest : public ::testing::TestWithParam<AwardCase> {};

TEST_P(AwardTest, AddsTheBulkTimeAndWritesNumbersWhole) {
  const AwardCase& c = GetParam();
  Installation site;
  site.write_config(c.bulk_time, "W");
  PlayerRecord winner = scoring(c.matches, "Dee Winner");
  winner.banked_time = c.banked_time;
  // The one player has a score above 0 and therefore wins, which puts the award on this record.
  site.add_players({{"5", winner}});
  const std::string date = today_text();

  const auto term = close_period(site);

  expect_alone(*term, 11, "Done!");
  EXPECT_EQ(site.read_data("5.DAT"), winner.reset_bytes(c.new_banked_time));
  expect_winner_bulletin(site.read_data("QUIBOL.BUL"), date, "W", c.bulk_time, winner, c.score);
}

INSTANTIATE_TEST_SUITE_P(PeriodClose, AwardTest,
                         ::testing::Values(AwardCase{"20", "30", "50"}, AwardCase{"20", "", "20"},
                                           AwardCase{"120", "30", "150"},
                                           AwardCase{"-35", "30", "-5"},
                                           AwardCase{"2.5", "30", "32"},
                                           AwardCase{"32737", "30", "32767"},
                                           AwardCase{"0", "30", "30", {"1000", "234"}, "1234"}));

// --- Failures ------------------------------------------------------------

struct SetupFailureCase {
  const char* what;
  int config_lines;  // 0: no QUIBOL.CFG
  // Whether QUIBOL.IDX is written.
  bool index;
  std::string message;
  std::string reason;  // how the line of reason begins, after "quibol /R: "
};

class SetupFailureTest : public ::testing::TestWithParam<SetupFailureCase> {};

TEST_P(SetupFailureTest, EndsWithTheMessageAndChangesNothing) {
  const SetupFailureCase& c = GetParam();
  Installation site;
  if (c.config_lines > 0)
    site.write_config("30", "W", c.config_lines);
  // Written even when there is no index: its score of 4 would win, so a close that went ahead in
  // spite of the failed setup would change the files.
  site.write_record("17", scoring({"4"}));
  if (c.index)
    site.write_index({"17"});
  // Taken after the setup and before the run, so a difference at the end is the run's doing.
  const auto before = site.files();

  const auto term = close_period(site, 1);

  expect_alone(*term, 11, c.message);
  EXPECT_TRUE(starts_with(term->error_output(), "quibol /R: " + c.reason)) << term->error_output();
  EXPECT_EQ(site.files(), before);
}

// Shared with the logged and the piped runs, which expect the same words as plain text.
const std::string no_config = "*ERROR* No QUIBOL.CFG or you need to use the /U option!";

// A missing QUIBOL.CFG and one cut to 5 of its 17 lines show the same message on the screen; the
// reason on standard error tells them apart, "cannot open" against "cannot read". The expected
// reasons stop at the bracket and leave open what stands inside it.
INSTANTIATE_TEST_SUITE_P(PeriodClose, SetupFailureTest,
                         ::testing::Values(SetupFailureCase{"no QUIBOL.CFG", 0, true, no_config,
                                                            "cannot open QUIBOL.CFG ("},
                                           SetupFailureCase{"five configuration lines", 5, true,
                                                            no_config, "cannot read QUIBOL.CFG ("},
                                           SetupFailureCase{
                                               "no index", 17, false, "Unknown Error after Setup!",
                                               "cannot open " + data_path + "QUIBOL.IDX ("}),
                         case_table::test_name);

// A player whose record fails is passed over alone: the players after it are
// still scored and reset.
struct SkippedPlayerCase {
  const char* what;
  std::string id;     // its index line
  std::string file;   // its record file, below the data directory
  std::string bytes;  // "" for no file
  bool read_only = false;
  // The index line can be no id, and is passed over as a line.
  bool refused = false;
};

class SkippedPlayerTest : public ::testing::TestWithParam<SkippedPlayerCase> {};

TEST_P(SkippedPlayerTest, OnlyThatPlayerIsSkipped) {
  const SkippedPlayerCase& c = GetParam();
  Installation site;
  site.write_config("30", "W");
  // The case under test goes between these two players. Player 17 shows that work done before the
  // bad line is kept, and player 31, who has the higher score, that the loop gets past it.
  const PlayerRecord first = with_activity(scoring({"2"}), "Ann Smith", "7");
  const PlayerRecord last = with_activity(scoring({"3"}), "Cy Dee", "9");
  site.write_record("17", first);
  site.write_record("31", last);
  // Empty bytes mean that no file is made, which gives the missing record and the index lines that
  // name no file.
  if (!c.bytes.empty())
    site.write_data(c.file, c.bytes);
  if (c.read_only)
    site.make_data_read_only(c.file);
  site.write_index({"17", c.id, "31"});
  // Read back before the run, so that the later comparison shows that the close leaves the index
  // as it was, odd line included.
  const std::string index = site.read_data("QUIBOL.IDX");
  const std::string date = today_text();

  const auto term = close_period(site);

  expect_alone(*term, 11, "Done!");
  // The run says whom it passed over, and why, in one line.
  const std::string said = term->error_output();
  // Three reports are possible. A line that can be no id is named by its number, a record that
  // could be read but not rewritten counts as scored, and other unusable records are passed over
  // by player id.
  EXPECT_TRUE(starts_with(said, c.refused ? "quibol /R: passed over line 2 of the index, \""
                                : c.read_only
                                    ? "quibol /R: player " + c.id + " scored but not reset: "
                                    : "quibol /R: passed over player " + c.id + ": "))
      << said;
  EXPECT_EQ(site.read_data("QUIBOL.IDX"), index);
  // One line end means one report: the same player is not reported twice, and neither good player
  // is mentioned.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(site.read_data("17.DAT"), first.reset_bytes());
  // Player 31 wins with 3 against 2, and 20 + 30 = 50. A skipped record that was scored after all
  // would win with its 9 and take the award away.
  EXPECT_EQ(site.read_data("31.DAT"), last.reset_bytes("50"));
  expect_winner_bulletin(site.read_data("QUIBOL.BUL"), date, "W", "30", last, "3");
  if (c.file.empty()) {
    // The line names no file at all.
  } else if (c.bytes.empty()) {
    // A missing record has to stay missing; passing it over must not create the file.
    EXPECT_FALSE(site.has_data(c.file));
  } else {
    // The file the line points at keeps its bytes, whether it was refused, unreadable as a record
    // or read-only.
    EXPECT_EQ(site.read_data(c.file), c.bytes);
  }
}

std::string legacy_record(const std::string& one_match) {
  std::vector<std::string> lines = scoring({one_match}).lines();
  // Name, alias and banked time with the ten statistics make 13 lines; Bytes Banked and the
  // reserved line are cut off.
  lines.resize(13);
  return crlf_lines(lines);
}

// The counters 30000 + 3000 = 33000 pass 32767, the 16-bit limit. The read-only record scores 1,
// below the 3 of player 31, so its failed rewrite costs that player the reset and does not become
// a failed award. The id with a NUL is built with its length of 11, because without it the string
// would end at the NUL and hold the plain file name.
INSTANTIATE_TEST_SUITE_P(
    PeriodClose, SkippedPlayerTest,
    ::testing::Values(SkippedPlayerCase{"a missing record", "23", "23.DAT", ""},
                      SkippedPlayerCase{"a 13-line record", "23", "23.DAT", legacy_record("9")},
                      SkippedPlayerCase{"match counters beyond 16 bits", "23", "23.DAT",
                                        crlf_lines(scoring({"30000", "3000"}).lines())},
                      SkippedPlayerCase{"an id reaching outside the data directory", "..\\OUTSIDE",
                                        "../OUTSIDE.DAT", crlf_lines(scoring({"9"}).lines()), false,
                                        true},
                      // Scored, but its rewrite fails: the record is let go so
                      // that the next one can still be read and rewritten.
                      SkippedPlayerCase{"a read-only record", "23", "23.DAT",
                                        crlf_lines(scoring({"1"}).lines()), true},
                      // Each of these ids would name the file beside it, which
                      // would win with its score of 9.
                      SkippedPlayerCase{"an id with a slash", "../OUTSIDE", "../OUTSIDE.DAT",
                                        crlf_lines(scoring({"9"}).lines()), false, true},
                      SkippedPlayerCase{"an id with a colon", "C:23", "C:23.DAT",
                                        crlf_lines(scoring({"9"}).lines()), false, true},
                      SkippedPlayerCase{"an empty id", "", ".DAT",
                                        crlf_lines(scoring({"9"}).lines()), false, true},
                      SkippedPlayerCase{"a lone dot as id", ".", "..DAT",
                                        crlf_lines(scoring({"9"}).lines()), false, true},
                      SkippedPlayerCase{"two dots as id", "..", "...DAT",
                                        crlf_lines(scoring({"9"}).lines()), false, true},
                      // Cut at the NUL, the id would name the index itself.
                      SkippedPlayerCase{"an id holding a NUL", std::string("QUIBOL.IDX\0", 11), "",
                                        "", false, true},
                      SkippedPlayerCase{"an id holding a tab", "23\t", "23.DAT",
                                        crlf_lines(scoring({"9"}).lines()), false, true},
                      SkippedPlayerCase{"a line longer than a text", std::string(40000, '7'), "",
                                        "", false, true}),
    case_table::test_name);

// A bulletin that cannot be written ends the program with its message at
// once, and nothing of the close is kept: no record is reset, no award made.
TEST(PeriodCloseAfterLoop, AReadOnlyBulletinAbandonsTheClose) {
  // The two kinds of close write different bulletins, so both are tried. The trace says which one
  // a failure belongs to.
  for (const bool winner : {true, false}) {
    SCOPED_TRACE(winner ? "a winner" : "no winner");
    Installation site;
    site.write_config("30", "W");
    const PlayerRecord player = winner ? scoring({"4"}, "Dee Winner") : scoring({});
    site.add_players({{"17", player}});
    site.write_data("QUIBOL.BUL", "old bulletin\r\n");
    site.make_data_read_only("QUIBOL.BUL");

    const auto term = close_period(site, 1);

    expect_alone(*term, 11, "*ERROR* Could not write " + data_path + "QUIBOL.BUL!");
    // The record still has its original lines, although the player had been through the loop by
    // the time the bulletin failed.
    EXPECT_EQ(site.read_data("17.DAT"), crlf_lines(player.lines()));
    EXPECT_EQ(site.read_data("QUIBOL.BUL"), "old bulletin\r\n");
  }
}

struct AwardFailureCase {
  const char* what;
  std::string banked_time;
  std::string bulk_time;
  // Applies to the winner's record; the other player's stays writable.
  bool read_only;
};

class AwardFailureTest : public ::testing::TestWithParam<AwardFailureCase> {};

TEST_P(AwardFailureTest, LeavesEveryRecordAndReports) {
  const AwardFailureCase& c = GetParam();
  Installation site;
  site.write_config(c.bulk_time, "W");
  const PlayerRecord other = scoring({"1"}, "Ann Smith");
  PlayerRecord winner = scoring({"4"}, "Dee Winner");
  winner.banked_time = c.banked_time;
  // Player 17 comes first with the lower score, so there is a reset to take back when the award to
  // player 31 fails.
  site.add_players({{"17", other}, {"31", winner}});
  if (c.read_only)
    site.make_data_read_only("31.DAT");
  site.write_data("QUIBOL.BUL", "old bulletin\r\n");

  const auto term = close_period(site, 1);

  expect_alone(*term, 11, "*ERROR* Could not add the bulk time to " + data_path + "31.DAT!");
  // The close is abandoned whole: the loop's resets go with the award.
  EXPECT_EQ(site.read_data("17.DAT"), crlf_lines(other.lines()));
  EXPECT_EQ(site.read_data("31.DAT"), crlf_lines(winner.lines()));
  // The old bulletin stays as well, so no winner is announced whose bulk time was not added.
  EXPECT_EQ(site.read_data("QUIBOL.BUL"), "old bulletin\r\n");
}

// 32767 + 30 = 32797 no longer fits in 16 bits. In the last case the bulk time of 40000 is past
// 32767 by itself, before anything is added to it.
INSTANTIATE_TEST_SUITE_P(
    PeriodClose, AwardFailureTest,
    ::testing::Values(AwardFailureCase{"a read-only winner record", "20", "30", true},
                      AwardFailureCase{"a sum beyond 16 bits", "32767", "30", false},
                      AwardFailureCase{"a bulk time beyond 16 bits", "20", "40000", false}),
    case_table::test_name);

// --- How a run ends ------------------------------------------------------

struct EndingCase {
  const char* what;
  // A plain function pointer, so one_winner fits as it is, and so does a lambda as long as it
  // captures nothing.
  void (*arrange)(Installation& site);
  int row;  // where the final text stands
  std::string text;
};

// A single player with a score of 4, who therefore wins; a case that needs a file read-only does
// that afterwards.
void one_winner(Installation& site) {
  site.write_config("30", "W");
  site.add_players({{"17", scoring({"4"}, "Dee Winner")}});
}

// Has to stand below data_path and above the table that copies it: constants of one source file
// are set up from top to bottom.
const std::string bulletin_failure = "*ERROR* Could not write " + data_path + "QUIBOL.BUL!";

// The failures after the loop. Each ends the run at once with its message:
// going back to the end-of-index test of the finished loop would repeat it
// without end.
const std::vector<EndingCase> after_loop_failures = {
    {"a read-only bulletin with a winner",
     [](Installation& site) {
       one_winner(site);
       site.write_data("QUIBOL.BUL", "old bulletin\r\n");
       // Comes after the write, since a file that is already read-only could refuse the setup's
       // own bytes.
       site.make_data_read_only("QUIBOL.BUL");
     },
     11, bulletin_failure},
    {"a read-only bulletin without a winner",
     [](Installation& site) {
       site.write_config("30", "W");
       // All counters are "0", so the close takes the path without a winner and fails on the other
       // bulletin.
       site.add_players({{"17", scoring({})}});
       site.write_data("QUIBOL.BUL", "old bulletin\r\n");
       site.make_data_read_only("QUIBOL.BUL");
     },
     11, bulletin_failure},
    {"a read-only winner record",
     [](Installation& site) {
       one_winner(site);
       // The record exists once one_winner has run, so the order of these two calls matters.
       site.make_data_read_only("17.DAT");
     },
     11, "*ERROR* Could not add the bulk time to " + data_path + "17.DAT!"},
};

class AfterLoopFailureTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(AfterLoopFailureTest, EndsInsteadOfRetrying) {
  const EndingCase& c = GetParam();
  Installation site;
  c.arrange(site);

  PtyTerminal term({QUIBOL_BINARY, "/R"}, site.home(), site.environment(), TerminalSize{},
                   PtyTerminal::ErrorOutput::apart);

  // A run that retried would never end; one that ends does so at once, and
  // the harness's own deadline is generous for a loaded machine.
  EXPECT_EQ(term.wait_exit(), 1) << term.screen_text();
  expect_alone(term, c.row, c.text);
}

// The table is used again by logged_endings, so a case added there runs in the terminal and in the
// logged runs.
INSTANTIATE_TEST_SUITE_P(PeriodClose, AfterLoopFailureTest,
                         ::testing::ValuesIn(after_loop_failures), case_table::test_name);

// An event batch logs the run: standard output is a file, and the final
// screen lands there as plain text.
std::vector<EndingCase> logged_endings() {
  std::vector<EndingCase> cases = {
      {"a winner", one_winner, 11, "Done!"},
      {"no winner",
       [](Installation& site) {
         site.write_config("30", "W");
         // An index without lines is still an index: the close succeeds without a winner, and its
         // text stands in row 1.
         site.write_index({});
       },
       1, "Done!"},
      {"no QUIBOL.CFG", [](Installation&) {}, 11, no_config},
      {"no index", [](Installation& site) { site.write_config("30", "W"); }, 11,
       "Unknown Error after Setup!"},
  };
  // Joins the endings after the loop to the two successes and the two setup failures, so the log
  // is checked for each kind.
  cases.insert(cases.end(), after_loop_failures.begin(), after_loop_failures.end());
  return cases;
}

class LoggedPeriodCloseTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LoggedPeriodCloseTest, LeavesTheFinalScreenAsPlainText) {
  const EndingCase& c = GetParam();
  Installation site;
  c.arrange(site);

  const PipedRun run = run_logged(QUIBOL_BINARY, site, "/R");

  // The expected status follows from the text: "Done!" goes with 0, and the error messages go with
  // 1.
  EXPECT_EQ(run.status, c.text == "Done!" ? 0 : 1) << run.err;
  // The row becomes line ends: row 11 is ten empty lines before the text, and row 1 is none. The
  // exact comparison also rules out control codes and remains of the progress screen.
  EXPECT_EQ(run.out, std::string(static_cast<std::size_t>(c.row - 1), '\n') + c.text + "\n");
}

INSTANTIATE_TEST_SUITE_P(PeriodClose, LoggedPeriodCloseTest, ::testing::ValuesIn(logged_endings()),
                         case_table::test_name);

// --- The progress screen -------------------------------------------------

// The terminal shows the progress screen while the players are closed.
TEST(PeriodCloseProgress, ShowsWorkingAndTheSpinnerInTheTerminal) {
  Installation site;
  site.write_config("30", "W");
  const PlayerRecord player = scoring({"4"});
  site.add_players({{"17", player}});

  PtyTerminal term({QUIBOL_BINARY, "/R"}, site.home(), site.environment());
  EXPECT_EQ(term.wait_exit(), 0) << term.screen_text();
  expect_alone(term, 11, "Done!");
  EXPECT_EQ(site.read_data("17.DAT"), player.reset_bytes("50"));

  // By the end of the run the progress screen has been replaced, so the recorded output is played
  // into a second emulator and stopped at the moment the first spinner character shows.
  VirtualTerminal working;
  // Fatal, because the checks below would otherwise look at a screen that did not show the
  // progress text.
  ASSERT_TRUE(replay_until(term.raw_output(), working, [](const VirtualTerminal& shown) {
    return shown.row_text(11) == "Working! |";
  }));
  for (int row = 1; row <= VirtualTerminal::rows; ++row) {
    EXPECT_EQ(working.row_text(row), row == 11 ? "Working! |" : "") << "row " << row;
  }
  // The word, its exclamation mark and the blank take columns 1 to 9; the spinner stands in column
  // 10 with a colour of its own.
  for (int column = 1; column <= 9; ++column) {
    // The PC and the terminal number colours with the red and blue bits exchanged: PC 11, binary
    // 1011, becomes 1110, which is 14, and PC 14 becomes 11.
    EXPECT_EQ(working.cell(11, column).foreground, 14) << "PC 11 light cyan, column " << column;
    EXPECT_EQ(working.cell(11, column).background, 0) << "column " << column;
  }
  EXPECT_EQ(working.cell(11, 10).foreground, 11) << "PC 14 yellow";
  EXPECT_EQ(working.cell(11, 10).background, 0);
}

// --- Through a pipe ------------------------------------------------------

TEST(PeriodClosePiped, LeavesTheFinalScreenAsPlainText) {
  Installation site;
  site.write_config("30", "W");
  site.add_players({{"17", scoring({"4"})}});

  const PipedRun run = run_piped({QUIBOL_BINARY, "/R"}, site.home(), site.environment());

  EXPECT_EQ(run.status, 0);
  // The same text as in the log file: ten line ends stand for the rows above row 11.
  EXPECT_EQ(run.out, std::string(10, '\n') + "Done!\n");
  // The close itself does its work without a terminal too: the record is reset and the winner has
  // 20 + 30 = 50.
  EXPECT_EQ(site.read_data("17.DAT"), scoring({"4"}).reset_bytes("50"));
}

TEST(PeriodClosePiped, ReportsAFailureAsPlainText) {
  // Nothing is configured, so the run ends at the missing QUIBOL.CFG.
  Installation site;

  const PipedRun run = run_piped({QUIBOL_BINARY, "/R"}, site.home(), site.environment());

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::string(10, '\n') + no_config + "\n");
}

}  // namespace
}  // namespace quibol
