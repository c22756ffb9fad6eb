// The boards only a POSIX host can hold, each made to show its finding as
// the portable ones do (finding_boards.h), with the close compared after:
// names that differ in case alone, and ids of code page 437's letters in
// both cases; a lock, a journal and a WINNER.DAT that are a pipe or a link;
// and, as root where the kernel lets it, records that are immutable,
// append-only, on a read-only mount, a mount point or denied by an access
// list, a committed close whose target the finishing run cannot replace,
// and a data directory on a file system of DOS's 8.3 names. Then several
// hundred drawn boards with all of these in them. A board whose needs the
// host lacks is skipped.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "check/check_report.h"
#include "check/finding_boards.h"
#include "check/random_board.h"
#include "faults/owners.h"
#include "faults/sites.h"
#include "power_cut/loop_disk.h"
#include "support/case_table.h"
#include "support/crlf.h"
#include "support/posix/kernel_refusals.h"

namespace quibol {
namespace {

using case_table::PrintTo;
namespace fs = std::filesystem;

const std::string data_path = data_directory_path;

// What a board needs of the host beyond files.
enum class Needs { nothing, flags, mounts, root };

bool host_has(Needs needs, const InstallationTree& tree) {
  switch (needs) {
    case Needs::nothing:
      return true;
    case Needs::flags:
      return KernelRefusals::flags_work(tree.root());
    case Needs::mounts:
      return KernelRefusals::mounts_work();
    case Needs::root:
      return ::geteuid() == 0 && KernelRefusals::access_lists_work(tree.root());
  }
  return false;
}

struct PosixCase {
  const char* what;
  Needs needs;
  std::function<void(const InstallationTree&, KernelRefusals&)> fault;  // of the healthy board
  std::vector<Expected> findings;
  int status;
};

FindingKey player(const char* kind, const std::string& id, long line) {
  return {kind, id, line, "null"};
}
FindingKey file(const char* kind, const std::string& path) {
  return {kind, "null", 0, path};
}

void write_index(const InstallationTree& tree, const std::vector<std::string>& lines) {
  tree.write_data("QUIBOL.IDX", crlf_lines(lines));
}

// Player `id` with the match counters of `seed`'s player and his own name.
void write_player(const InstallationTree& tree, const std::string& host_name,
                  const std::string& name, int seed) {
  std::vector<std::string> record = player_lines(seed);
  record[0] = name;
  tree.write_data(host_name, crlf_lines(record));
}

const std::vector<PosixCase> posix_cases = {
    // The index's 5Q finds 5Q.DAT; 5q.DAT, which DOS cannot tell from it,
    // no run ever closes.
    {"case_twin",
     Needs::nothing,
     [](const InstallationTree& tree, KernelRefusals&) {
       write_player(tree, "5Q.DAT", "Player 5Q", 17);
       write_player(tree, "5q.DAT", "The Twin", 42);
       write_index(tree, {"17", "23", "42", "5Q"});
     },
     {{file("case_twin", data_path + "5q.DAT"), data_path + "5q.DAT"}},
     1},
    // 1ä and 1Ä (bytes 0x84 and 0x8E) are two players with a record each,
    // and the first, with the higher score, wins.
    {"ids_in_both_cases_of_a_letter",
     Needs::nothing,
     [](const InstallationTree& tree, KernelRefusals&) {
       std::vector<std::string> first = player_lines(23);
       first[0] = "Small \x84";
       first[7] = "9";
       tree.write_data(dos_name_to_utf8("1\x84.DAT"), crlf_lines(first));
       write_player(tree, dos_name_to_utf8("1\x8E.DAT"), "Capital \x8E", 23);
       write_index(tree, {"17", "1\x8E", "23", "1\x84", "42"});
     },
     {},
     0},
    {"refused_file_for_a_lock_that_is_a_pipe",
     Needs::nothing,
     [](const InstallationTree& tree, KernelRefusals&) {
       ASSERT_EQ(::mkfifo((tree.data() / "~QUIBOL.LCK").c_str(), 0644), 0);
     },
     {{file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"},
      {file("refused_file", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"}},
     3},
    // The runs read no journal through a pipe or a link: it is none, and
    // the next close's commit puts its own in its place.
    {"leftover_for_a_journal_that_is_a_pipe",
     Needs::nothing,
     [](const InstallationTree& tree, KernelRefusals&) {
       ASSERT_EQ(::mkfifo((tree.data() / "~QUIBOL.JNL").c_str(), 0644), 0);
     },
     {{file("leftover", data_path + "~QUIBOL.JNL"), data_path + "~QUIBOL.JNL"}},
     1},
    {"leftover_for_a_journal_that_is_a_link",
     Needs::nothing,
     [](const InstallationTree& tree, KernelRefusals&) {
       tree.write_home("JOURNAL", "QUIBOL CLOSE\r\n");
       fs::create_symlink(tree.home() / "JOURNAL", tree.data() / "~QUIBOL.JNL");
     },
     {{file("leftover", data_path + "~QUIBOL.JNL"), data_path + "~QUIBOL.JNL"}},
     1},
    {"refused_file_for_a_winner_status_that_is_a_link",
     Needs::nothing,
     [](const InstallationTree& tree, KernelRefusals&) {
       fs::rename(tree.data() / "WINNER.DAT", tree.home() / "WINNER.DAT");
       fs::create_symlink(tree.home() / "WINNER.DAT", tree.data() / "WINNER.DAT");
     },
     {{file("refused_file", data_path + "WINNER.DAT"), data_path + "WINNER.DAT"}},
     1},
    {"refused_file_for_a_winner_status_that_is_a_pipe",
     Needs::nothing,
     [](const InstallationTree& tree, KernelRefusals&) {
       fs::remove(tree.data() / "WINNER.DAT");
       ASSERT_EQ(::mkfifo((tree.data() / "WINNER.DAT").c_str(), 0644), 0);
     },
     {{file("refused_file", data_path + "WINNER.DAT"), data_path + "WINNER.DAT"}},
     1},
    // Root writes any file its bits deny, but not one the kernel keeps.
    {"not_reset_for_an_immutable_record",
     Needs::flags,
     [](const InstallationTree& tree, KernelRefusals& refusals) {
       refusals.make_immutable(tree.data() / "17.DAT");
     },
     {{player("not_reset", "17", 1), "player 17 (line 1 of the index)"},
      {player("owner_cannot_write", "17", 1), "player 17 (line 1 of the index)"}},
     1},
    {"close_abandoned_for_an_immutable_winner",
     Needs::flags,
     [](const InstallationTree& tree, KernelRefusals& refusals) {
       refusals.make_immutable(tree.data() / "23.DAT");
     },
     {{player("not_reset", "23", 2), "player 23 (line 2 of the index)"},
      {player("owner_cannot_write", "23", 2), "player 23 (line 2 of the index)"},
      {player("close_abandoned", "23", 0), "player 23"}},
     3},
    {"not_reset_for_an_append_only_record",
     Needs::flags,
     [](const InstallationTree& tree, KernelRefusals& refusals) {
       refusals.make_append_only(tree.data() / "42.DAT");
     },
     {{player("not_reset", "42", 3), "player 42 (line 3 of the index)"},
      {player("owner_cannot_write", "42", 3), "player 42 (line 3 of the index)"}},
     1},
    // A read-only disk is no player's failure: /R abandons the close.
    {"close_abandoned_for_a_record_on_a_read_only_mount",
     Needs::mounts,
     [](const InstallationTree& tree, KernelRefusals& refusals) {
       refusals.mount_read_only(tree.data() / "17.DAT");
     },
     {{player("close_abandoned", "17", 1), "player 17 (line 1 of the index)"},
      {player("owner_cannot_write", "17", 1), "player 17 (line 1 of the index)"}},
     3},
    // Staged and committed, and then no rename can put it in place.
    {"close_abandoned_for_a_record_that_is_a_mount_point",
     Needs::mounts,
     [](const InstallationTree& tree, KernelRefusals& refusals) {
       refusals.mount_over(tree.data() / "42.DAT");
     },
     {{player("close_abandoned", "42", 3), "player 42 (line 3 of the index)"}},
     3},
    // The board's user, whom root's runs become, is denied by an access
    // list what the bits of another user's record allow everyone.
    {"not_reset_for_a_record_an_access_list_denies",
     Needs::root,
     [](const InstallationTree& tree, KernelRefusals&) {
       give_tree(tree.root(), user_without_account(), board_group);
       const fs::path record = tree.data() / "17.DAT";
       give(record, user_without_account() + 1, board_group);
       ASSERT_EQ(::chmod(record.c_str(), 0666), 0);
       KernelRefusals::deny_write_by_access_list(record, user_without_account());
     },
     {{player("not_reset", "17", 1), "player 17 (line 1 of the index)"},
      {player("owner_cannot_write", "17", 1), "player 17 (line 1 of the index)"}},
     1},
    // The finishing run cannot rename its new content over 17.DAT.
    {"interrupted_close_with_a_target_that_cannot_be_replaced",
     Needs::flags,
     [](const InstallationTree& tree, KernelRefusals& refusals) {
       build(Site::committed_close, tree);
       tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
       refusals.make_immutable(tree.data() / "17.DAT");
     },
     {{file("interrupted_close", data_path + "~QUIBOL.JNL"), data_path + "~QUIBOL.JNL"},
      {file("lock_present", data_path + "~QUIBOL.LCK"), data_path + "~QUIBOL.LCK"},
      {file("close_abandoned", data_path + "17.DAT"), data_path + "17.DAT"},
      // And once finished, the next close would not reset it either.
      {player("not_reset", "17", 1), "player 17 (line 1 of the index)"},
      {player("owner_cannot_write", "17", 1), "player 17 (line 1 of the index)"}},
     3},
};

class PosixBoard : public ::testing::TestWithParam<PosixCase> {};

TEST_P(PosixBoard, IsToldWithItsSubjectAndClosedAsForeseen) {
  const PosixCase& row = GetParam();
  InstallationTree tree;
  if (!host_has(row.needs, tree))
    GTEST_SKIP() << "the host cannot make this board";
  lay_out_healthy(tree);
  KernelRefusals refusals;
  row.fault(tree, refusals);
  expect_finding_board({row.what, {}, row.findings, row.status}, tree);
}

INSTANTIATE_TEST_SUITE_P(Boards, PosixBoard, ::testing::ValuesIn(posix_cases),
                         case_table::test_name);

// The advice of a committed close that cannot be finished works once its
// cause is mended: /B then finishes it, and the check has nothing more to
// say of it.
TEST(CommittedCloseThatCannotBeFinished, IsFinishedOnceMended) {
  InstallationTree tree;
  if (!KernelRefusals::flags_work(tree.root()))
    GTEST_SKIP() << "the file system keeps no flags, or they are root's";
  build(Site::committed_close, tree);
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
  {
    KernelRefusals refusals;
    refusals.make_immutable(tree.data() / "17.DAT");
    const BoardCheck check = check_in_process(tree);
    const PipedRun list = run_switch(tree, "/B");
    EXPECT_EQ(list.status, 1) << list.err;
    for (const Finding& finding : check.findings) {
      if (finding.kind == FindingKind::interrupted_close) {
        EXPECT_TRUE(
            finding.advice.starts_with("once what keeps it is mended (below), run quibol "
                                       "/B"))
            << finding.advice;
      }
    }
  }
  const PipedRun list = run_switch(tree, "/B");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(keys_of(check_in_process(tree)), std::vector<FindingKey>());
}

// A file system that keeps DOS's 8.3 names refuses the names a close
// stages its files by: the check says so of the data directory.
TEST(DataDirectoryOfShortNames, IsOneNoRunCanWorkIn) {
  std::ifstream kernel("/proc/filesystems");
  const std::string kinds{std::istreambuf_iterator<char>(kernel), {}};
  if (!KernelRefusals::mounts_work() || kinds.find("\tmsdos\n") == std::string::npos ||
      !fs::exists("/usr/sbin/mkfs.msdos"))
    GTEST_SKIP() << "no MS-DOS file system to mount here";
  InstallationTree tree;
  make_image({"msdos", {"mkfs.msdos"}}, tree.root() / "dos.img", 8 << 20);
  fs::create_directory(tree.root() / "dos");
  LoopMount disk(tree.root() / "dos.img", tree.root() / "dos", {"msdos", {}});
  lay_out_healthy(tree);
  fs::copy(tree.data(), tree.root() / "dos" / "QUIBOL");
  std::vector<std::string> config = current_config();
  config[0] = "C:\\DOS\\QUIBOL\\";
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
  fs::rename(tree.root() / "dos", tree.drive() / "DOS");
  const BoardCheck check = check_in_process(tree);
  EXPECT_FALSE(check.closes_period);
  EXPECT_EQ(keys_of(check),
            (std::vector<FindingKey>{file("close_abandoned", "C:\\DOS\\QUIBOL\\")}));
  expect_close_as_foreseen(check, tree);
}

// Every kind the check can name has its board, on any host or here: a new
// kind is not left untold.
TEST(FindingKinds, EachHasItsBoard) {
  std::set<std::string> shown;
  for (const FindingCase& row : finding_cases()) {
    for (const Expected& expected : row.findings)
      shown.insert(expected.key.kind);
  }
  for (const PosixCase& row : posix_cases) {
    for (const Expected& expected : row.findings)
      shown.insert(expected.key.kind);
  }
  for (int kind = 0;; ++kind) {
    const std::string name = finding_kind_name(static_cast<FindingKind>(kind));
    if (name == "unknown")
      break;
    EXPECT_TRUE(shown.count(name)) << name << " has no board";
  }
}

// The kernel's refusals of a drawn board, undone when it goes.
class DrawnSystem : public BoardSystem {
 public:
  void make_immutable(const fs::path& file) override { refusals_.make_immutable(file); }
  void make_append_only(const fs::path& file) override { refusals_.make_append_only(file); }
  void mount_read_only(const fs::path& file) override { refusals_.mount_read_only(file); }
  void mount_over(const fs::path& file) override { refusals_.mount_over(file); }

 private:
  KernelRefusals refusals_;
};

// Several hundred boards drawn with what a POSIX host can hold, and, where
// the kernel lets this process make them, immutable, append-only and
// read-only-mounted records: what the check foresees is what the rules
// make of the board, and what /R then does.
class DrawnBoard : public ::testing::TestWithParam<unsigned> {};

TEST_P(DrawnBoard, IsClosedAsForeseen) {
  InstallationTree tree;
  const bool system = KernelRefusals::flags_work(tree.root()) && KernelRefusals::mounts_work();
  const RandomBoard board = random_board(GetParam(), {system, true});
  DrawnSystem refusals;
  lay_out(board, tree, &refusals);
  expect_drawn_board(board, tree);
}

INSTANTIATE_TEST_SUITE_P(Boards, DrawnBoard, ::testing::Range(1u, 401u));

}  // namespace
}  // namespace quibol
