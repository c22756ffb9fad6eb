// What quibol-check makes of QUIBOL.HIS: whether a close is due by the
// period's shortest time between closes (the rule over a clock of the
// test's own, and the program over boards that /R closed), the last close
// in every report, the last N closes with --history in the report and the
// document, and a line that is no close's as a finding that stops nothing.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/check_runs.h"
#include "check/due_check.h"
#include "faults/sites.h"
#include "host/clock.h"
#include "ops/history.h"
#include "support/case_table.h"
#include "support/crlf.h"
#include "support/fake_console.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// 2027-01-03T00:05:12+01:00: Sunday, five past midnight in Paris.
const LocalTime sunday{{2027, 1, 3}, 0, 5, 12, 60};
const std::int64_t sunday_moment = seconds_since_epoch(sunday);
constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 24 * hour;

ClosedPeriod closed_on(const LocalTime& when) {
  ClosedPeriod closed;
  closed.when = when;
  closed.period = "W";
  return closed;
}

struct DueCase {
  const char* what;
  Text period;
  bool has_last;
  std::int64_t since;  // from the last close to now
  bool due;
  std::string line;
};

const std::vector<DueCase> due_cases = {
    {"no_close_yet", "W", false, 0, true, "A close is due: QUIBOL.HIS holds no close yet."},
    {"a_week_after", "W", true, 7 * day, true,
     "A close is due: the last close, on 2027-01-03T00:05:12+01:00, was 7 days ago, and a weekly "
     "game closes again after 6 days."},
    {"six_days_after", "W", true, 6 * day, true,
     "A close is due: the last close, on 2027-01-03T00:05:12+01:00, was 6 days ago, and a weekly "
     "game closes again after 6 days."},
    // A second close in the week: the catch-up after a close by hand.
    {"a_second_before_six_days", "W", true, 6 * day - 1, false,
     "No close is due: the last close, on 2027-01-03T00:05:12+01:00, was 5 days and 23 hours "
     "ago, and a weekly game closes again after 6 days, from 2027-01-08T23:05:12+00:00."},
    {"an_hour_after", "W", true, hour + 120, false,
     "No close is due: the last close, on 2027-01-03T00:05:12+01:00, was 1 hour and 2 minutes "
     "ago, and a weekly game closes again after 6 days, from 2027-01-08T23:05:12+00:00."},
    {"27_days_after_in_a_monthly_game", "M", true, 27 * day, true,
     "A close is due: the last close, on 2027-01-03T00:05:12+01:00, was 27 days ago, and a "
     "monthly game closes again after 27 days."},
    {"26_days_after_in_a_monthly_game", "M", true, 26 * day + 5 * hour, false,
     "No close is due: the last close, on 2027-01-03T00:05:12+01:00, was 26 days and 5 hours ago, "
     "and a monthly game closes again after 27 days, from 2027-01-29T23:05:12+00:00."},
    {"any_time_in_a_game_of_no_period", "N", true, 60, true,
     "A close is due: a game of period N has no shortest time between closes."},
    // As /R takes it: only W and M are periods.
    {"any_time_with_a_small_w", "w", true, 60, true,
     "A close is due: a game of period w has no shortest time between closes."},
    // A clock set back must not keep the board from closing for good.
    {"a_last_close_two_days_ahead", "W", true, -2 * day, true,
     "A close is due: the last close, on 2027-01-03T00:05:12+01:00, lies 2 days after this "
     "machine's time, whose clock was wrong then or is wrong now."},
    {"a_last_close_a_minute_ahead", "W", true, -60, false,
     "No close is due: the last close, on 2027-01-03T00:05:12+01:00, was less than a minute ago, "
     "and a weekly game closes again after 6 days, from 2027-01-08T23:05:12+00:00."},
};

class CloseDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(CloseDue, GoesByTheShortestTimeBetweenCloses) {
  const DueCase& row = GetParam();
  FakeClock clock;  // local time is UTC
  std::optional<ClosedPeriod> last;
  if (row.has_last)
    last = closed_on(sunday);
  const DueAnswer answer = close_due(row.period, last, sunday_moment + row.since, clock);
  EXPECT_EQ(answer.due, row.due);
  EXPECT_EQ(answer.line, row.line);
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseDue, ::testing::ValuesIn(due_cases), case_table::test_name);

// A history of five closes of a weekly game, one of them without a winner
// and one whose winner's name holds a comma, and a line that is no close's.
std::string five_closes() {
  return history_header() +
         "2026-12-06T00:05:01+01:00,W,17,Cy Dee,42,30,10,40,118,2\r\n"
         "2026-12-13T00:05:02+01:00,W,,,,0,,,120,0\r\n"
         "the sysop's note\r\n"
         "2026-12-20T00:05:03+01:00,W,23,\"Smith, Ann\",9,30,5,35,119,1\r\n"
         "2026-12-27T00:05:04+01:00,W,42,Bo,12,30,0,30,117,3\r\n"
         "2027-01-03T00:05:05+01:00,W,5,Ray,18,30,14,44,121,0\r\n";
}

// --due as a schedule asks it, before and after a close on the same day:
// due on a board that never closed, then not, whatever the last close was,
// and the board cannot be checked without the period's line.
TEST(DueProgram, TellsASecondCloseInAPeriodApart) {
  InstallationTree tree;
  lay_out_healthy(tree);
  const PipedRun first = run_check(tree, {"--due"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "A close is due: QUIBOL.HIS holds no close yet.\n");
  EXPECT_EQ(first.err, "");
  ASSERT_EQ(run_switch(tree, "/R").status, 0);
  const PipedRun second = run_check(tree, {"--due"});
  EXPECT_EQ(second.status, 1) << second.out;
  EXPECT_TRUE(second.out.starts_with("No close is due: the last close, on ")) << second.out;
  EXPECT_EQ(second.err, "");

  // Eight days ago by the history, with a line after it that is no close's.
  const auto clock = make_system_clock();
  const Text week_ago = history_time_text(clock->local_time(clock->now() - 8 * day));
  tree.write_data("QUIBOL.HIS", history_header() + week_ago + ",W,5,Ray,18,30,14,44,121,0\r\n" +
                                    "a torn line\r\n");
  const PipedRun after_a_week = run_check(tree, {"--due"});
  EXPECT_EQ(after_a_week.status, 0) << after_a_week.out;
  EXPECT_EQ(after_a_week.out, "A close is due: the last close, on " + week_ago +
                                  ", was 8 days ago, and a weekly game closes again after 6 "
                                  "days.\n");

  tree.write_home("QUIBOL.CFG", crlf_lines({data_directory_path, "30", "Y", "Y", "30"}));
  const PipedRun short_config = run_check(tree, {"--due"});
  EXPECT_EQ(short_config.status, 3);
  EXPECT_EQ(short_config.out, "");
  EXPECT_TRUE(short_config.err.starts_with("quibol-check: cannot read QUIBOL.CFG ("))
      << short_config.err;
}

// Every report tells the last close; --history the last ones, oldest first,
// in the report and the document; a line that is no close's is a finding
// that keeps no close from going through.
TEST(HistoryReport, ShowsTheLastCloses) {
  InstallationTree tree;
  lay_out_healthy(tree);
  tree.write_data("QUIBOL.HIS", five_closes());

  const PipedRun plain = run_check(tree);
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.out.find("\n  last close: 2027-01-03T00:05:05+01:00, player 5, Ray, with a score "
                           "of 18\n"),
            std::string::npos)
      << plain.out;
  EXPECT_EQ(plain.out.find("\nHistory ("), std::string::npos) << plain.out;

  const PipedRun report = run_check(tree, {"--history", "3"});
  EXPECT_NE(report.out.find(
                "\nHistory (the last 3 of 5 closes in QUIBOL.HIS)\n"
                "  2026-12-20T00:05:03+01:00  W  player 23, Smith, Ann, with a score of 9, 30 "
                "minutes (Banked Time 5 to 35); 119 scored, 1 passed over\n"
                "  2026-12-27T00:05:04+01:00  W  player 42, Bo, with a score of 12, 30 minutes "
                "(Banked Time 0 to 30); 117 scored, 3 passed over\n"
                "  2027-01-03T00:05:05+01:00  W  player 5, Ray, with a score of 18, 30 minutes "
                "(Banked Time 14 to 44); 121 scored, 0 passed over\n"),
            std::string::npos)
      << report.out;
  const PipedRun all = run_check(tree, {"--history=9"});
  EXPECT_NE(all.out.find("\nHistory (all 5 closes in QUIBOL.HIS)\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("  2026-12-13T00:05:02+01:00  W  no winner; 120 scored, 0 passed over\n"),
            std::string::npos)
      << all.out;

  const json::Value document = check_document(tree, {"--history", "2"});
  EXPECT_EQ(document["history"]["closes"].number, 5);
  ASSERT_EQ(document["history"]["shown"].items.size(), 2u);
  EXPECT_EQ(document["history"]["shown"].items[0]["winner"]["name"].string, "Bo");
  EXPECT_EQ(document["information"]["last_close"]["when"].string, "2027-01-03T00:05:05+01:00");
  EXPECT_EQ(document["information"]["last_close"]["winner"]["banked_after"].string, "44");
  EXPECT_EQ(keys_of(document),
            (std::vector<FindingKey>{
                {"history_line", "null", 4, std::string(data_directory_path) + "QUIBOL.HIS"}}));
  EXPECT_TRUE(document["standings"]["closes_period"].boolean);

  // The close appends its own line after all of them.
  expect_close_as_foreseen(check_in_process(tree), tree);
}

}  // namespace
}  // namespace quibol
