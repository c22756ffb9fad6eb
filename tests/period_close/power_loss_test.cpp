// The period close as one transaction, against a disk that loses power: the
// power is cut at each host call of a close in turn; the disk then keeps only
// what was durable, and of the creations, renames and removals that were not
// yet durable each prefix in turn. After one recovery run (/B) the whole tree
// must be as it was before the close or as the whole close leaves it. The
// same is done to the recovery runs themselves.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ops/period_close.h"
#include "ops/players_list.h"
#include "shell/shell.h"
#include "support/fake_console.h"
#include "support/fault_host.h"
#include "support/memory_fs.h"
#include "support/player_installation.h"

namespace quibol {
namespace {

using TreeFiles = std::map<std::string, std::string>;

const std::string home = "/BBS/WILDCAT";
const std::string data = "/BBS/WILDCAT/QUIBOL/";

// A small board with what a close meets: a winner, a player who ties with
// it later in the index and so loses, a player with no record, a read-only
// record (scored, never reset) and last week's bulletin.
MemoryFileSystem board() {
  MemoryFileSystem disk(home);
  disk.add_file(home + "/QUIBOL.CFG",
                crlf_lines({"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "W", "0", "0", ""}));
  disk.add_file(data + "17.DAT", crlf_lines(scoring({"1"}, "Ann Smith").lines()));
  disk.add_file(data + "23.DAT", crlf_lines(scoring({"2", "1"}, "Bo Winner").lines()));
  disk.add_file(data + "31.DAT", crlf_lines(scoring({"3"}, "Cy Tie").lines()));
  disk.add_file(data + "42.DAT", crlf_lines(scoring({"1"}, "Di Kept").lines()));
  disk.set_read_only(data + "42.DAT");
  disk.add_file(data + "QUIBOL.IDX", crlf_lines({"17", "23", "50", "31", "42"}));
  disk.add_file(data + "QUIBOL.BUL", "last week's bulletin\r\n");
  return disk;
}

struct CutRun {
  bool power_cut = false;
  std::size_t calls = 0;  // the host calls it made
  std::string last_row;   // of the final screen: the first non-empty one
};

// One run of the switch over the disk; the power goes at call `cut_at`
// (0: never).
CutRun run_over(MemoryFileSystem& disk, const std::string& switch_text, std::size_t cut_at = 0) {
  FakeProcesses processes(disk);
  processes.set_variable("QUIBOL_DRIVE_C", "/BBS");
  FaultHost faults(disk, processes);
  if (cut_at != 0)
    faults.cut_power_at(cut_at, [&] { disk.freeze(); });
  FakeConsole fake;
  fake.clock.set_today({1996, 3, 7});
  TextFiles files(faults, DosPaths(faults, faults));
  Services program(fake.console, files, faults, faults, fake.clock);
  CutRun run;
  try {
    run_quibol(program, {switch_text}, {{"/R", run_period_close}, {"/B", run_players_list}});
  } catch (const PowerCut&) {
    run.power_cut = true;
  }
  run.calls = faults.journal().size();
  for (int row = 1; row <= screen_rows && run.last_row.empty(); ++row)
    run.last_row = trimmed_row(fake.console.screen(), row);
  return run;
}

// The tree without the players list, which the recovery run writes.
TreeFiles state_of(const MemoryFileSystem& disk) {
  TreeFiles files = disk.files();
  files.erase(data + "PLAYERS.LST");
  return files;
}

class PowerLoss : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MemoryFileSystem disk = board();
    before_ = state_of(disk);
    const CutRun close = run_over(disk, "/R");
    ASSERT_EQ(close.last_row, "Done!");
    after_ = state_of(disk);
    close_calls_ = close.calls;
  }

  // Runs the recovery over the disk a crash left and checks what it leaves:
  // with `only_after`, the close had shown "Done!" and must have survived.
  void expect_settled(MemoryFileSystem& crashed, const std::string& where, bool only_after) {
    SCOPED_TRACE(where);
    run_over(crashed, "/B");
    const TreeFiles state = state_of(crashed);
    if (only_after) {
      EXPECT_EQ(state, after_) << "a close that showed Done! did not survive the power loss";
    } else {
      EXPECT_TRUE(state == before_ || state == after_) << "a third state";
    }
    ++recoveries_;
  }

  static TreeFiles before_;
  static TreeFiles after_;
  static std::size_t close_calls_;
  int recoveries_ = 0;
};

TreeFiles PowerLoss::before_;
TreeFiles PowerLoss::after_;
std::size_t PowerLoss::close_calls_ = 0;

TEST_F(PowerLoss, TheBoardIsWhatTheSweepNeeds) {
  EXPECT_NE(before_, after_);
  // The winner is 23; 31 ties with it later and loses; 42 stays as it was.
  EXPECT_EQ(after_.at(data + "23.DAT"), scoring({"2", "1"}, "Bo Winner").reset_bytes("50"));
  EXPECT_EQ(after_.at(data + "31.DAT"), scoring({"3"}, "Cy Tie").reset_bytes());
  EXPECT_EQ(after_.at(data + "42.DAT"), before_.at(data + "42.DAT"));
  EXPECT_EQ(after_.count(data + "50.DAT"), 0u);
}

// The power goes at every call of the close in turn, and once after its end
// ("Done!" shown): each prefix of what was not durable is tried.
TEST_F(PowerLoss, ACloseCutAtAnyCallIsUndoneOrWhole) {
  for (std::size_t cut = 1; cut <= close_calls_ + 1; ++cut) {
    MemoryFileSystem disk = board();
    const CutRun close = run_over(disk, "/R", cut);
    const bool done = !close.power_cut;
    if (done) {
      ASSERT_EQ(close.last_row, "Done!");
    }
    for (std::size_t kept = 0; kept <= disk.unsynced_operations(); ++kept) {
      MemoryFileSystem crashed = disk.after_power_loss(kept);
      // Nothing of a close that showed "Done!" may come back as unfinished,
      // or the next /R would take it for its own and close no period.
      if (done) {
        EXPECT_FALSE(crashed.exists(data + "~QUIBOL.JNL")) << kept << " operations kept";
      }
      expect_settled(
          crashed,
          "cut at call " + std::to_string(cut) + ", " + std::to_string(kept) + " operations kept",
          done);
      if (HasFailure())
        return;
    }
  }
  RecordProperty("recoveries", recoveries_);
}

// A recovery that loses power is recovered again: every state a crashed
// close can leave, cut at every call of its recovery.
TEST_F(PowerLoss, ARecoveryCutAtAnyCallIsRecoveredAgain) {
  std::set<TreeFiles> seen;
  std::vector<MemoryFileSystem> crashed_closes;
  for (std::size_t cut = 1; cut <= close_calls_; ++cut) {
    MemoryFileSystem disk = board();
    run_over(disk, "/R", cut);
    for (std::size_t kept = 0; kept <= disk.unsynced_operations(); ++kept) {
      MemoryFileSystem crashed = disk.after_power_loss(kept);
      if (seen.insert(crashed.files()).second)
        crashed_closes.push_back(std::move(crashed));
    }
  }
  for (std::size_t n = 0; n < crashed_closes.size(); ++n) {
    std::size_t recovery_calls = 0;
    {
      MemoryFileSystem clean = crashed_closes[n].copy();
      recovery_calls = run_over(clean, "/B").calls;
    }
    for (std::size_t cut = 1; cut <= recovery_calls; ++cut) {
      MemoryFileSystem disk = crashed_closes[n].copy();
      run_over(disk, "/B", cut);
      for (std::size_t kept = 0; kept <= disk.unsynced_operations(); ++kept) {
        MemoryFileSystem crashed = disk.after_power_loss(kept);
        expect_settled(crashed,
                       "crashed close " + std::to_string(n) + ", recovery cut at call " +
                           std::to_string(cut) + ", " + std::to_string(kept) + " kept",
                       false);
        if (HasFailure())
          return;
      }
    }
  }
  EXPECT_GT(crashed_closes.size(), 2u);
  RecordProperty("crashed_closes", static_cast<int>(crashed_closes.size()));
  RecordProperty("recoveries", recoveries_);
}

}  // namespace
}  // namespace quibol
