// QUIBOL.HIS: the line of each close as a spreadsheet and the check read it
// back, and the close that appends it inside its transaction.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ops/history.h"
#include "period_close/in_process_close.h"

namespace quibol {
namespace {

const std::string header =
    "when,period,winner_id,winner_name,score,bulk_minutes,banked_before,banked_after,scored,"
    "passed_over\r\n";

ClosedPeriod closed_with(std::optional<ClosedPeriod::Winner> winner, LocalTime when) {
  ClosedPeriod closed;
  closed.when = when;
  closed.period = winner ? "W" : "M";
  closed.winner = std::move(winner);
  closed.bulk_minutes = closed.winner ? "30" : "0";
  closed.scored = 118;
  closed.passed_over = 2;
  return closed;
}

TEST(HistoryLine, IsWrittenAsCsvAndReadBackAsItWasWritten) {
  struct Case {
    const char* what;
    ClosedPeriod closed;
    std::string line;
  };
  const LocalTime east{{2027, 1, 3}, 0, 5, 12, 60};
  const LocalTime west{{2024, 2, 29}, 23, 59, 59, -330};
  const std::vector<Case> cases = {
      {"a winner", closed_with(ClosedPeriod::Winner{"17", "Cy Dee", "42", "10", "40"}, east),
       "2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,2\r\n"},
      {"no winner, west of Greenwich", closed_with(std::nullopt, west),
       "2024-02-29T23:59:59-05:30,M,,,,0,,,118,2\r\n"},
      {"a name with a separator and quotes",
       closed_with(ClosedPeriod::Winner{"17", "Dee, \"Cy\"", "42", "10", "40"}, east),
       "2027-01-03T00:05:12+01:00,W,17,\"Dee, \"\"Cy\"\"\",42,30,10,40,118,2\r\n"},
      {"an id and a name of code page 437",
       closed_with(ClosedPeriod::Winner{"1\x8e", "J\x94rg", "-3", "0", "30"}, east),
       "2027-01-03T00:05:12+01:00,W,1\x8e,J\x94rg,-3,30,0,30,118,2\r\n"},
      {"a name with a line end in it",
       closed_with(ClosedPeriod::Winner{"17", "Cy\rDee", "42", "10", "40"}, east),
       "2027-01-03T00:05:12+01:00,W,17,\"Cy\rDee\",42,30,10,40,118,2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(history_line(c.closed), c.line);
    const std::optional<ClosedPeriod> read =
        parse_history_line(std::string_view(c.line).substr(0, c.line.size() - 2));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(history_line(*read), c.line);
  }
  EXPECT_EQ(history_header(), header);
}

TEST(HistoryLine, ALineThatIsNoCloseIsNotRead) {
  const std::string good = "2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,2";
  ASSERT_TRUE(parse_history_line(good).has_value());
  for (const std::string& line : {
           std::string(),
           header.substr(0, header.size() - 2),
           std::string("2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118"),
           std::string("2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,2,9"),
           std::string("2027-1-3T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,2"),
           std::string("2027-13-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,2"),
           std::string("2027-01-03 00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,2"),
           std::string("2027-01-03T00:05:12,W,17,Cy Dee,42,30,10,40,118,2"),
           std::string("2027-01-03T00:05:12+01:00,,17,Cy Dee,42,30,10,40,118,2"),
           std::string("2027-01-03T00:05:12+01:00,W,17,\"Cy Dee,42,30,10,40,118,2"),
           std::string("2027-01-03T00:05:12+01:00,W,17,\"Cy\" Dee,42,30,10,40,118,2"),
           std::string("2027-01-03T00:05:12+01:00,W,17,Cy \"Dee\",42,30,10,40,118,2"),
           std::string("2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,many,2"),
           std::string("2027-01-03T00:05:12+01:00,W,17,Cy Dee,42,30,10,40,118,-2"),
       }) {
    EXPECT_FALSE(parse_history_line(line).has_value()) << line;
  }
}

TEST(HistoryLine, ATimeStandsForItsMomentWhateverItsOffset) {
  EXPECT_EQ(seconds_since_epoch({{1970, 1, 1}, 0, 0, 0, 0}), 0);
  EXPECT_EQ(seconds_since_epoch({{1970, 1, 1}, 0, 0, 0, 60}), -3600);
  EXPECT_EQ(seconds_since_epoch({{2027, 1, 3}, 0, 5, 12, 60}), 1798931112);
  EXPECT_EQ(seconds_since_epoch({{2024, 2, 29}, 23, 59, 59, -330}), 1709270999);
}

// --- The close appends its line -------------------------------------------

struct HistoryClose : InProcessClose {
  HistoryClose() {
    add_players({{"17", scoring({"1"})}, {"23", scoring({"2"}, "Cy Dee")}}, {"17", "23", "99"});
    clock.set_now(seconds_since_epoch({{1996, 3, 7}, 0, 5, 12, 0}));
  }

  std::string history() const { return memory.files().at(data + "QUIBOL.HIS"); }
};

// 23 wins with his 20 minutes banked; 99 has no record.
const std::string this_close = "1996-03-07T00:05:12+00:00,W,23,Cy Dee,2,30,20,50,2,1\r\n";
const std::string last_week = "1996-02-29T00:05:40+00:00,W,,,,0,,,0,0\r\n";

struct Appended {
  const char* what;
  std::optional<std::string> before;
  std::string after;
};
void PrintTo(const Appended& c, std::ostream* out) {
  *out << c.what;
}

struct EachClose : HistoryClose, ::testing::WithParamInterface<Appended> {};

TEST_P(EachClose, AddsItsLineToWhatTheHistoryHolds) {
  if (GetParam().before)
    memory.add_file(data + "QUIBOL.HIS", *GetParam().before);
  run();
  EXPECT_EQ(history(), GetParam().after);
  expect_no_temporary_file();
}

INSTANTIATE_TEST_SUITE_P(
    Histories, EachClose,
    ::testing::Values(
        Appended{"no history yet", std::nullopt, header + this_close},
        Appended{"an empty one", "", header + this_close},
        Appended{"one of last week", header + last_week, header + last_week + this_close},
        Appended{"one whose last line lost its end",
                 header + last_week.substr(0, last_week.size() - 2),
                 header + last_week + this_close},
        Appended{"one a spreadsheet saved without its header", last_week, last_week + this_close}));

TEST_F(HistoryClose, AHistoryThatCannotBeWrittenAbandonsTheClose) {
  memory.add_file(data + "QUIBOL.HIS", header);
  memory.set_read_only(data + "QUIBOL.HIS");
  const auto before = memory.files();
  run(1);
  EXPECT_EQ(final_row(11), "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\QUIBOL.HIS!");
  EXPECT_NE(program.report.text().find("QUIBOL.HIS"), std::string::npos) << program.report.text();
  EXPECT_EQ(memory.files(), before);
  expect_no_temporary_file();
}

// The lock, the journal and the history are the program's own names: a
// close that finds them absent, as every first close does, looks for no
// other spelling of them, which would read and keep every name of a data
// directory of a hundred thousand records. It reads the names once, after
// its commit, to clear up.
TEST_F(InProcessClose, FindsItsOwnFilesWithoutReadingThroughTheDataDirectory) {
  add_players({{"17", scoring({"1"})}, {"23", scoring({"2"}, "Cy Dee")}}, {"17", "23"});
  memory.add_file(data + "QUIBOL.BUL", "@CLS@\r\n");
  memory.add_file(data + "WINNER.DAT", "0\r\n");
  run();
  EXPECT_EQ(faults.count(FaultOp::list, "/BBS/WILDCAT/QUIBOL"), 1) << faults.journal_text();
  EXPECT_TRUE(memory.exists(data + "QUIBOL.HIS"));
}

}  // namespace
}  // namespace quibol
