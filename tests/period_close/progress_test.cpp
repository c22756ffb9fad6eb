// The period close run in-process over a file system in memory: the progress
// screen and its spinner, and failures the host seldom produces on demand
// (a rename that fails, a disk that fills up).
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "period_close/in_process_close.h"

namespace quibol {
namespace {

TEST_F(InProcessClose, TheSpinnerTurnsOncePerPlayer) {
  add_players({{"17", scoring({"1"})}, {"31", scoring({"2"})}}, {"17", "23", "31"});

  run();

  // The first mark with the progress screen, then for each record read and
  // rewritten: read halfway, scored, rewritten halfway, done. The missing
  // record 23 turns nothing.
  EXPECT_EQ(output.marks, "|/-\\|/-\\|");
  const Screen& working = output.first_progress;
  EXPECT_EQ(trimmed_row(working, 11), "Working! |");
  for (int column = 1; column <= 9; ++column)
    EXPECT_EQ(working.cell(11, column).attr, 0x0B);
  EXPECT_EQ(working.cell(11, 10).attr, 0x0E);
  for (int row = 1; row <= screen_rows; ++row) {
    if (row != 11) {
      EXPECT_EQ(trimmed_row(working, row), "") << "row " << row;
    }
  }
  EXPECT_EQ(final_row(11), "Done!");
}

// Every failure of a staged file, of the award or of the bulletin leaves
// nothing of the close: each record, the bulletin and the rest as they were.
TEST_F(InProcessClose, AFailureBeforeTheCommitLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    Fault fault;
    std::string message;
  };
  // Each of 17, 23 and 31 takes the lead in turn, and a leader's record is
  // held back until the next one takes it: the close stages 17 as its file
  // 1, 23 as 2, the award of 31 as 3 and the bulletin as 4 ("-2$": the path
  // that ends in the number).
  const std::vector<Case> cases = {
      {"a staged record that cannot be written", fault(FaultOp::write, 1, "-2$"),
       "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\23.DAT!"},
      {"a staged record that cannot be created", fault(FaultOp::open, 1, "-1$"),
       "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\17.DAT!"},
      {"an award that cannot be staged", fault(FaultOp::write, 1, "-3$"),
       "*ERROR* Could not add the bulk time to C:\\WILDCAT\\QUIBOL\\31.DAT!"},
      {"a bulletin that cannot be staged", fault(FaultOp::write, 1, "-4$"),
       "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL!"},
      {"a disk that cannot be flushed", fault(FaultOp::batch_sync, 2, ""),
       "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\!"},
      {"a journal that cannot be put in place", fault(FaultOp::rename, 1, "~QUIBOL.JNL"),
       "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\!"},
  };
  const PlayerRecord first = scoring({"1"});
  const PlayerRecord second = scoring({"2"});
  const PlayerRecord last = scoring({"3"}, "Cy Dee");
  add_players({{"17", first}, {"23", second}, {"31", last}}, {"17", "23", "31"});
  memory.add_file(data + "QUIBOL.BUL", "last week's\r\n");
  const std::map<std::string, std::string> before = memory.files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    faults.clear_faults();
    faults.add_fault(c.fault);
    run(1);
    EXPECT_EQ(final_row(11), c.message) << faults.journal_text();
    EXPECT_EQ(memory.files(), before);
  }
}

// Once the commit is durable the close has happened: a rename that fails
// after it leaves the rest to the next run, which ends on the close's own
// "Done!" and never closes a second period over it.
TEST_F(InProcessClose, ARenameFailingAfterTheCommitIsFinishedByTheNextRun) {
  const PlayerRecord first = scoring({"1"});
  const PlayerRecord last = scoring({"3"}, "Cy Dee");
  add_players({{"17", first}, {"31", last}}, {"17", "31"});
  faults.add_fault(fault(FaultOp::rename, 1, "/31.DAT"));

  run(1);

  EXPECT_EQ(final_row(11), "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\!");
  EXPECT_TRUE(memory.exists(data + "~QUIBOL.JNL"));

  faults.clear_faults();
  output.marks.clear();
  run();
  EXPECT_EQ(program.report.text(),
            "quibol /R: finished a period close that a stopped run had committed\n");

  EXPECT_EQ(final_row(11), "Done!");
  EXPECT_EQ(output.marks, "") << "the second run closed nothing";
  EXPECT_EQ(memory.contents(data + "17.DAT"), first.reset_bytes());
  EXPECT_EQ(memory.contents(data + "31.DAT"), last.reset_bytes("50"));
  EXPECT_EQ(memory.contents(data + "QUIBOL.BUL"),
            expected_winner_bulletin("W", "03-07-1996", "30", "Cy Dee", "3", last.statistics));
  expect_no_temporary_file();
}

}  // namespace
}  // namespace quibol
