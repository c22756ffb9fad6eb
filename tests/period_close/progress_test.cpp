// The period close run in-process over a file system in memory: the progress
// screen and its spinner, and failures the host seldom produces on demand
// (a rename that fails, a disk that fills up).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ops/period_close.h"
#include "period_close/installation.h"
#include "shell/shell.h"
#include "support/fake_console.h"
#include "support/fault_fs.h"
#include "support/memory_fs.h"

namespace quibol {
namespace {

const std::string data = "/BBS/WILDCAT/QUIBOL/";

Fault fault(FaultOp op, int nth, const std::string& path_part, bool lasting = false) {
  return {op, nth, path_part, lasting, std::nullopt};
}

// Keeps the spinner mark of every progress refresh and the screen of the first.
class MarkRecorder : public TerminalOutput {
 public:
  void present(const Screen&) override {}
  void progress(const Screen& screen) override {
    if (marks.empty())
      first_progress = screen;
    marks += static_cast<char>(screen.cell(11, 10).ch);
  }
  void bell() override {}
  void invalidate() override {}
  void finish(const Screen& screen) override { final_screen = screen; }

  std::string marks;
  Screen first_progress;
  Screen final_screen;
};

struct InProcessClose : ::testing::Test {
  MemoryFileSystem memory{"/BBS/WILDCAT"};
  FaultFileSystem faults{memory};
  FakeClock clock;
  ScriptedBytes keys;
  Keyboard keyboard{keys};
  MarkRecorder output;
  Console console{output, keyboard, clock};
  Files files{faults, DosPaths(faults)};
  Program program{console, files, faults, clock};

  InProcessClose() {
    memory.set_environment("QUIBOL_DRIVE_C", "/BBS");
    std::vector<std::string> config = {"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "W"};
    memory.add_file("/BBS/WILDCAT/QUIBOL.CFG", crlf_lines(config));
    clock.set_today({1996, 3, 7});
  }

  void add_players(const std::vector<Player>& players, const std::vector<std::string>& index) {
    for (const Player& player : players) {
      memory.add_file(data + player.id + ".DAT", crlf_lines(player.record.lines()));
    }
    memory.add_file(data + "QUIBOL.IDX", crlf_lines(index));
  }

  void run() { EXPECT_EQ(run_quibol(program, {"/R"}, {{"/R", run_period_close}}), 0); }

  std::string final_row(int row) const { return trimmed_row(output.final_screen, row); }

  void expect_no_temporary_file() const {
    for (const std::string& path : memory.paths()) {
      EXPECT_EQ(path.find('~'), std::string::npos) << path;
    }
  }
};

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

TEST_F(InProcessClose, AFailedCommitSkipsOnlyThatPlayer) {
  const PlayerRecord first = scoring({"1"});
  const PlayerRecord failing = scoring({"2"});
  const PlayerRecord last = scoring({"3"}, "Cy Dee");
  add_players({{"17", first}, {"23", failing}, {"31", last}}, {"17", "23", "31"});
  faults.add_fault(fault(FaultOp::rename, 1, "23.DAT"));

  run();

  EXPECT_EQ(output.marks, "|/-\\|/-\\/-\\|");
  EXPECT_EQ(memory.contents(data + "17.DAT"), first.reset_bytes());
  EXPECT_EQ(memory.contents(data + "23.DAT"), crlf_lines(failing.lines()));
  EXPECT_EQ(memory.contents(data + "31.DAT"), last.reset_bytes("50"));
  EXPECT_EQ(memory.contents(data + "QUIBOL.BUL"),
            expected_winner_bulletin("W", "03-07-1996", "30", "Cy Dee", "3", last.statistics));
  expect_no_temporary_file();
  EXPECT_EQ(final_row(11), "Done!");
}

TEST_F(InProcessClose, ADiskFullWhileRewritingSkipsOnlyThatPlayer) {
  const PlayerRecord failing = scoring({"5"});
  const PlayerRecord last = scoring({"3"}, "Cy Dee");
  add_players({{"23", failing}, {"31", last}}, {"23", "31"});
  // The fifth write to the first temporary record: its Banked Time.
  faults.add_fault(fault(FaultOp::write, 5, "~"));

  run();

  // Player 23 was scored before the failure, so it leads and wins; the award
  // then resets its record too.
  EXPECT_EQ(memory.contents(data + "23.DAT"), failing.reset_bytes("50"));
  EXPECT_EQ(memory.contents(data + "31.DAT"), last.reset_bytes());
  EXPECT_EQ(
      memory.contents(data + "QUIBOL.BUL"),
      expected_winner_bulletin("W", "03-07-1996", "30", "Ann Smith", "5", failing.statistics));
  expect_no_temporary_file();
}

TEST_F(InProcessClose, AFailingBulletinKeepsTheCommittedAward) {
  const PlayerRecord winner = scoring({"4"}, "Dee Winner");
  add_players({{"17", winner}}, {"17"});
  // From the third write on, the disk is full.
  faults.add_fault(fault(FaultOp::write, 3, "QUIBOL.BUL", true));

  run();

  EXPECT_EQ(final_row(11), "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL!");
  EXPECT_EQ(memory.contents(data + "17.DAT"), winner.reset_bytes("50"));
}

TEST_F(InProcessClose, AFailedAwardCommitLeavesTheRecordAsTheLoopWroteIt) {
  const PlayerRecord winner = scoring({"4"}, "Dee Winner");
  add_players({{"17", winner}}, {"17"});
  faults.add_fault(fault(FaultOp::rename, 2, "17.DAT"));

  run();

  EXPECT_EQ(final_row(11), "*ERROR* Could not add the bulk time to C:\\WILDCAT\\QUIBOL\\17.DAT!");
  EXPECT_EQ(memory.contents(data + "17.DAT"), winner.reset_bytes());
  EXPECT_FALSE(memory.exists(data + "QUIBOL.BUL"));
  expect_no_temporary_file();
}

}  // namespace
}  // namespace quibol
