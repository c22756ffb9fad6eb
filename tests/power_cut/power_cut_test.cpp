// The real quibol /R over a board on an ext4 and on an XFS image whose power
// is cut at random moments: the file system is shut down by its own ioctl
// without writing its log, as the file systems' own test suites cut the
// power. The program then meets EIO and ends; mounting the image again
// replays the log, and one recovery run (/B) settles what the cut left. The
// installation must then be as it was before the close or as the whole close
// leaves it, no staged file or journal left, and a close that showed "Done!"
// must have survived whole. Some of the recovery runs are cut as well, and
// settled by one more.
//
// The same cut on XFS of a close whose syncs were taken away must show a
// third state: the check can see one.
//
// Needs root for the loop devices and the mounts, and is skipped without it.
// QUIBOL_POWER_CUT_SEED sets the seed of the moments.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/close_check.h"
#include "faults/sites.h"
#include "power_cut/loop_disk.h"
#include "support/posix/background_run.h"
#include "support/temp_tree.h"

namespace quibol {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// Enough for a close to take long enough to be cut in its middle.
constexpr int player_count = 3000;
constexpr int cuts_per_filesystem = 30;
// XFS takes no less than 300 MiB; the image is sparse.
constexpr std::uintmax_t image_size = std::uintmax_t{512} << 20;

// The inode tables and the journal are written by mkfs: no kernel thread
// writes them in the background of a run.
const Filesystem ext4{"ext4",
                      {"mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0"}};
const Filesystem xfs{"xfs", {"mkfs.xfs", "-q", "-f"}};

std::uint32_t random_seed() {
  const char* chosen = std::getenv("QUIBOL_POWER_CUT_SEED");
  return static_cast<std::uint32_t>(chosen ? std::atoi(chosen) : 20270314);
}

microseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<microseconds>(Clock::now() - start);
}

// When the power goes during a run.
struct Cut {
  std::optional<microseconds> moment;  // after its start; none: once it has ended
  PowerCut how = PowerCut::log_lost;
  Environment extra;  // for the run
};

// How the run went.
struct CutRun {
  bool ended_first = false;  // it had ended by the moment of the cut
  microseconds length{};     // how long it ran, when it ended first
  bool done = false;         // it ended on "Done!"
};

// What a cut left of the close on the disk, before anything settled it.
enum class Left { nothing, staged_files, journal };

// A board on an image of its own, the states a close may leave of it, and
// copies of the image whose power is cut.
//
// Every copy is mounted at the same mount point, so that the installation
// tree made on the board's image lies at the same path in each of them.
class ImageBoard {
 public:
  explicit ImageBoard(const Filesystem& filesystem) : filesystem_(filesystem) {
    fs::create_directories(mount_point_);
    make_image(filesystem_, board_image_, image_size);
    {
      LoopMount disk(board_image_, mount_point_, filesystem_);
      tree_.emplace(mount_point_);
      build_close_board(*tree_, player_count);
      states_.before = close_state(*tree_);
    }
    // A whole close of a copy: the state after, and how long a close takes.
    fresh_copy();
    LoopMount disk = mount();
    const auto start = Clock::now();
    const int status = run_whole("/R");
    whole_run_ = since(start);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(screen(), plain_screen(11, "Done!"));
    states_.after = close_state(*tree_);
    EXPECT_NE(states_.before, states_.after);
  }

  const CloseStates& states() const { return states_; }
  microseconds whole_run() const { return whole_run_; }

  // The image to cut from now on: the board as it was before the close.
  void fresh_copy() const { copy_image(board_image_, image_); }
  LoopMount mount() const { return LoopMount(image_, mount_point_, filesystem_); }

  // Runs quibol with the switch over the mounted copy and cuts its power as
  // `cut` says; returns once the run has ended.
  CutRun run_cut(const char* switch_text, LoopMount& disk, const Cut& cut) const {
    CutRun ran;
    const auto start = Clock::now();
    BackgroundRun run = start_run(switch_text, cut.extra);
    if (cut.moment) {
      ran.ended_first = run.ends_within(*cut.moment);
    } else {
      run.wait();
      ran.ended_first = true;
    }
    ran.length = since(start);
    disk.cut_power(cut.how);
    ran.done = run.wait() == 0 && screen() == plain_screen(11, "Done!");
    return ran;
  }

  // Runs quibol with the switch to its end: its exit status.
  int run_whole(const char* switch_text) const { return start_run(switch_text, {}).wait(); }

  std::string screen() const { return read_file(screen_); }

  // Of the mounted copy.
  Snapshot state() const { return close_state(*tree_); }
  bool has(const std::string& name) const { return tree_->has_data(name); }
  Left left_of_the_close() const {
    if (has("~QUIBOL.JNL"))
      return Left::journal;
    for (const std::string& name : tree_->data_names()) {
      if (name.starts_with("~QUIBOL-"))
        return Left::staged_files;
    }
    return Left::nothing;
  }
  int leftovers() const {
    int count = 0;
    for (const std::string& name : tree_->data_names())
      count += is_leftover_name(name);
    return count;
  }

 private:
  BackgroundRun start_run(const char* switch_text, const Environment& extra) const {
    Environment environment = tree_->environment(QUIBOL_CMD_BINARY);
    environment.insert(environment.end(), extra.begin(), extra.end());
    return BackgroundRun({QUIBOL_BINARY, switch_text}, tree_->home().string(), environment, "",
                         screen_);
  }

  // On the host: the images, the mount point and the screens, which must
  // not lie on a file system whose power is cut.
  TempTree scratch_;
  Filesystem filesystem_;
  fs::path board_image_ = scratch_.at("board.img");
  fs::path image_ = scratch_.at("cut.img");
  fs::path mount_point_ = scratch_.at("disk");
  fs::path screen_ = scratch_.at("screen.txt");
  // On whichever copy is mounted; by the time it goes none is, and it
  // finds nothing to remove.
  std::optional<InstallationTree> tree_;
  CloseStates states_;
  microseconds whole_run_{};
};

class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "cutting the power of a file system needs root: loop devices, mounts and "
                      "the shutdown ioctl";
    }
    // Once for the process, before anything is mounted.
    [[maybe_unused]] static const bool private_mounts = (keep_mounts_private(), true);
  }
};

// What the cuts of one file system showed.
struct Tally {
  int cuts = 0;
  int before_the_close = 0;  // the run failed before its lock was on the disk
  int inside = 0;            // the run failed with its lock on the disk
  int after_the_end = 0;     // the run had ended, or ended on "Done!" all the same
  int left_staged = 0;
  int left_journal = 0;
  int recovery_cuts = 0;
  int before_states = 0;
  int after_states = 0;
};

void report(const std::string& type, std::uint32_t seed, microseconds whole_run,
            const Tally& tally) {
  std::cout << type << " (seed " << seed << ", a whole close in " << whole_run.count() / 1000
            << " ms): " << tally.cuts << " cuts of /R: " << tally.before_the_close
            << " before the close began, " << tally.inside << " inside it, " << tally.after_the_end
            << " after its end; they left " << tally.left_staged << " times staged files and "
            << tally.left_journal << " times a journal; " << tally.recovery_cuts
            << " recovery runs cut; " << tally.before_states << " before states, "
            << tally.after_states << " after states\n";
  ::testing::Test::RecordProperty(type + "_cuts_inside", tally.inside);
  ::testing::Test::RecordProperty(type + "_recovery_cuts", tally.recovery_cuts);
}

class CutAtRandomMoments : public PowerCutTest, public ::testing::WithParamInterface<Filesystem> {};

// Half the moments anywhere in a whole close, half in its last fifth, where
// it flushes its staged files, commits and puts them in place. The recovery
// of every other cut that left something of the close to settle is cut as
// well, at a moment anywhere in a run as long as a whole close: it settles
// first, and a recovery that ends before its moment shortens the runs that
// the next moments are taken from.
TEST_P(CutAtRandomMoments, ACloseIsUndoneOrWholeOnceOneRunHasLooked) {
  const Filesystem& filesystem = GetParam();
  const std::uint32_t seed = random_seed();
  ImageBoard board(filesystem);
  ASSERT_FALSE(HasFailure()) << "the whole close did not go as it should";
  RunMoments moments(board.whole_run(), seed);
  RunMoments recovery_moments(board.whole_run(), seed + 1);
  Tally tally;
  int settled = 0;
  for (int n = 0; n < cuts_per_filesystem; ++n) {
    const microseconds moment = moments.of_run(n);
    SCOPED_TRACE("cut " + std::to_string(n) + " of " + filesystem.type + " at " +
                 std::to_string(moment.count()) + " us of a run of " +
                 std::to_string(moments.run_length().count()) + " us");
    board.fresh_copy();
    CutRun close;
    {
      LoopMount disk = board.mount();
      close = board.run_cut("/R", disk, {moment, PowerCut::log_lost, {}});
    }
    ++tally.cuts;
    if (close.ended_first)
      moments.ended_after(close.length);
    {
      LoopMount disk = board.mount();
      const Left left = board.left_of_the_close();
      tally.left_staged += left == Left::staged_files;
      tally.left_journal += left == Left::journal;
      if (close.ended_first || close.done) {
        ++tally.after_the_end;
      } else if (board.has("~QUIBOL.LCK")) {
        ++tally.inside;
      } else {
        ++tally.before_the_close;
      }
      if (left != Left::nothing && settled++ % 2 == 1) {
        const CutRun recovery =
            board.run_cut("/B", disk, {recovery_moments.anywhere(), PowerCut::log_lost, {}});
        if (recovery.ended_first)
          recovery_moments.ended_after(recovery.length);
        ++tally.recovery_cuts;
      }
    }
    LoopMount disk = board.mount();
    EXPECT_EQ(board.run_whole("/B"), 0) << board.screen();
    const Snapshot now = board.state();
    switch (board.states().judge(now)) {
      case Settled::before:
        ++tally.before_states;
        EXPECT_FALSE(close.done) << "a close that showed Done! did not survive the power cut";
        break;
      case Settled::after:
        ++tally.after_states;
        break;
      case Settled::third:
        ADD_FAILURE() << "a third state: " << first_difference(board.states().after, now);
        break;
    }
    EXPECT_EQ(board.leftovers(), 0);
    if (HasFailure())
      break;
  }
  report(filesystem.type, seed, board.whole_run(), tally);
}

INSTANTIATE_TEST_SUITE_P(Filesystems, CutAtRandomMoments, ::testing::Values(ext4, xfs),
                         [](const ::testing::TestParamInfo<Filesystem>& info) {
                           return info.param.type;
                         });

// A close run to its end, and then the power cut with the log written but
// not the data: the cut keeps every creation, rename and removal the close
// made, in their order, and none of the data it did not make durable itself.
// With its syncs the close survives whole. Without them, on XFS, a third
// state is certain: XFS writes a file's data, and the size that lets it be
// read, only when it writes the file's pages back, and nothing asks for that
// before the cut. The syncs are no-ops, nothing else writes to this file
// system, and the kernel's flusher writes pages back on its own only once
// they have been dirty for vm.dirty_expire_centisecs (30 s) or past the
// dirty limits, far above a close of a few megabytes that the cut follows
// at once. So every record the close put in place comes back empty, and no
// recovery can make that the state before or after. (Cut with its log lost
// instead, such a close comes back as it was before: none of it had reached
// the disk, not even the lock. That breaks the promise of "Done!", but it is
// no third state.)
struct SyncCase {
  const char* name;
  Environment preload;
  Settled expected;
};

class CutAfterTheEnd : public PowerCutTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(CutAfterTheEnd, OfACloseOnXfsShowsWhatItsSyncsMadeDurable) {
  const SyncCase& sync = GetParam();
  ImageBoard board(xfs);
  ASSERT_FALSE(HasFailure()) << "the whole close did not go as it should";
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE("cut " + std::to_string(n));
    board.fresh_copy();
    {
      LoopMount disk = board.mount();
      const CutRun close =
          board.run_cut("/R", disk, {std::nullopt, PowerCut::log_kept, sync.preload});
      EXPECT_TRUE(close.done) << board.screen();
    }
    LoopMount disk = board.mount();
    board.run_whole("/B");
    const Snapshot now = board.state();
    EXPECT_EQ(board.states().judge(now), sync.expected)
        << "as the whole close leaves it but " << first_difference(board.states().after, now);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Syncs, CutAfterTheEnd,
    ::testing::Values(SyncCase{"kept", {}, Settled::after},
                      SyncCase{
                          "taken_away", {{"LD_PRELOAD", QUIBOL_NO_SYNC_LIBRARY}}, Settled::third}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quibol
