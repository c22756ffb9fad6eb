// quibol-check changes nothing of a board, to the times, modes and owners
// of its entries: over troubled and drawn boards, as root over a board of
// another user, beside a close that holds its lock; and a close started
// while checks run one after another never finds its lock taken. A data
// directory the running user may not write, and a host path that is not
// UTF-8. POSIX only.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "check/check_runs.h"
#include "check/random_board.h"
#include "faults/owners.h"
#include "faults/site_runs.h"
#include "faults/sites.h"
#include "support/crlf.h"

namespace quibol {
namespace {

namespace fs = std::filesystem;

// What lstat tells of an entry, but its access time, which a read moves.
struct EntryState {
  unsigned mode = 0;
  uid_t user = 0;
  gid_t group = 0;
  off_t size = 0;
  nlink_t links = 0;
  ino_t inode = 0;
  std::pair<time_t, long> modified, changed;
  std::string link_target;
  bool operator==(const EntryState&) const = default;
};

using TreeState = std::map<std::string, EntryState>;

EntryState state_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  EntryState state{status.st_mode,
                   status.st_uid,
                   status.st_gid,
                   status.st_size,
                   status.st_nlink,
                   status.st_ino,
                   {status.st_mtim.tv_sec, status.st_mtim.tv_nsec},
                   {status.st_ctim.tv_sec, status.st_ctim.tv_nsec},
                   {}};
  if (S_ISLNK(status.st_mode))
    state.link_target = fs::read_symlink(path).string();
  return state;
}

// The root and every entry below it: the home and the drive.
TreeState state_of_tree(const InstallationTree& tree) {
  TreeState states = {{".", state_of(tree.root())}};
  for (const auto& entry : fs::recursive_directory_iterator(tree.root()))
    states[entry.path().lexically_relative(tree.root()).string()] = state_of(entry.path());
  return states;
}

std::string first_change(const TreeState& before, const TreeState& after) {
  for (const auto& [path, state] : before) {
    const auto found = after.find(path);
    if (found == after.end())
      return path + " is gone";
    if (!(found->second == state))
      return path + " changed";
  }
  for (const auto& [path, state] : after) {
    if (!before.count(path))
      return path + " is new";
  }
  return {};
}

// Every way the check looks at a board: in process, as the report and as
// the document, the standings cut or whole, with the history, the bulletin
// of the next close and whether one is due.
void check_every_way(const InstallationTree& tree) {
  const int status = expected_status(check_in_process(tree));
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"--all"},
                                             {"--json"},
                                             {"--json", "--top", "3"},
                                             {"--history", "3"},
                                             {"--bulletin"}}) {
    const PipedRun run = run_check(tree, arguments);
    EXPECT_EQ(run.status, status) << testing::PrintToString(arguments) << "\n" << run.err;
  }
  const PipedRun due = run_check(tree, {"--due"});
  EXPECT_TRUE(due.status == 0 || due.status == 1) << due.err;
}

// Something of everything the check reads: the close a stopped run
// committed (its journal, staged files and lock), leftovers in the home and
// the data directory, last week's bulletin, a read-only record, a 13-line
// one, an id without a record, a directory where a record would be, and a
// record that is a symbolic link.
void troubled(const InstallationTree& tree) {
  build(Site::committed_close, tree);
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
  tree.write_home("~QUIBOL-0123456789ABCDEF.$$$", "QUIBOL CLOSE\r\n");
  tree.write_data("~0123456789ABCDEF.DEL", "");
  tree.write_data("QUIBOL.BUL", "@CLS@ Winner Of The Week Ending 12-19-2026\r\n");
  tree.write_data("64.DAT", crlf_lines(legacy_player_lines(64)));
  tree.write_data("31.DAT", crlf_lines(player_lines(31)));
  tree.make_data_read_only("31.DAT");
  fs::create_directory(tree.data() / "77.DAT");
  tree.write("elsewhere/55.DAT", crlf_lines(player_lines(55)));
  fs::create_symlink(tree.root() / "elsewhere" / "55.DAT", tree.data() / "55.DAT");
  tree.write_data("QUIBOL.IDX", crlf_lines({"17", "23", "42", "64", "31", "88", "77", "55"}));
}

TEST(CheckChangesNothing, OfATroubledBoard) {
  InstallationTree tree;
  troubled(tree);
  const TreeState before = state_of_tree(tree);
  check_every_way(tree);
  EXPECT_EQ(first_change(before, state_of_tree(tree)), "");
}

TEST(CheckChangesNothing, OfDrawnBoards) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    InstallationTree tree;
    lay_out(random_board(seed), tree);
    const TreeState before = state_of_tree(tree);
    check_every_way(tree);
    EXPECT_EQ(first_change(before, state_of_tree(tree)), "");
  }
}

class AsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "only root can look at another user's board";
  }
};

// Run as root, the program looks as the board's user, whom the user
// database need not know: it tells what root's look in process tells, and
// changes nothing.
TEST_F(AsRoot, OverAnotherUsersBoardTheCheckChangesNothing) {
  InstallationTree tree;
  troubled(tree);
  give_tree(tree.root(), user_without_account(), board_group);
  const TreeState before = state_of_tree(tree);
  const json::Value document = check_document(tree);
  EXPECT_EQ(keys_of(document), keys_of(check_in_process(tree)));
  EXPECT_TRUE(document["information"]["other_owners"].items.empty());
  check_every_way(tree);
  EXPECT_EQ(first_change(before, state_of_tree(tree)), "");
}

// Run as root over a board of its user, the close does what the check,
// looking as that user, foresaw of it: a record of a third user that the
// board's user may not write is scored but not reset; one he may write is
// closed, and told as another user's.
TEST_F(AsRoot, OverAnotherUsersBoardTheCloseIsAsForeseen) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    InstallationTree tree;
    lay_out(random_board(seed), tree);
    const long third_line = static_cast<long>(split_crlf(tree.read_data("QUIBOL.IDX")).size()) + 1;
    tree.write_data("QUIBOL.IDX", tree.read_data("QUIBOL.IDX") + "77\r\n78\r\n");
    // Neither scores: the board's own players make the winner.
    for (const int id : {77, 78}) {
      std::vector<std::string> record = player_lines(id);
      std::fill(record.begin() + 7, record.begin() + 13, "0");
      tree.write_data(std::to_string(id) + ".DAT", crlf_lines(record));
    }
    const uid_t board_owner = user_without_account();
    give_tree(tree.root(), board_owner, board_group);
    const uid_t third_user = board_owner + 1;
    give(tree.data() / "77.DAT", third_user, board_group);
    give(tree.data() / "78.DAT", third_user, board_group);
    ::chmod((tree.data() / "78.DAT").c_str(), 0666);

    const json::Value document = check_document(tree);
    const std::vector<FindingKey> findings = keys_of(document);
    EXPECT_TRUE(std::count(findings.begin(), findings.end(),
                           FindingKey{"not_reset", "77", third_line, "null"}));
    const std::vector<json::Value>& others = document["information"]["other_owners"].items;
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0]["file"].string, "78.DAT");

    const auto before = snapshot_but_leftovers(tree);
    const PipedRun close = run_switch(tree, "/R");
    const CloseReport said = parse_close_report(close.err);
    if (!document["standings"]["closes_period"].boolean) {
      EXPECT_EQ(close.status, 1) << close.err;
      EXPECT_EQ(snapshot_but_leftovers(tree), before);
      continue;
    }
    EXPECT_EQ(said.mentions, mentions_foreseen(findings)) << close.err;
    EXPECT_EQ(close.status, 0) << close.err;
    EXPECT_EQ(said.other_lines, std::vector<std::string>{"quibol /R: player 78: owner " +
                                                         std::to_string(third_user) + " not kept"});
    if (const std::optional<WinnerKey> winner = winner_of(document)) {
      const std::vector<std::string> record = split_crlf(tree.read_data(winner->id + ".DAT"));
      ASSERT_EQ(record.size(), 15u);
      EXPECT_EQ(record[2], winner->awarded_time);
    }
  }
}

bool says_abandoned(const json::Value& document) {
  for (const FindingKey& key : keys_of(document)) {
    if (key.kind == "close_abandoned")
      return true;
  }
  return false;
}

// A data directory without write bits: root may still make the staged files
// of a close in it, and the close goes through; the board's own user may
// not, and /R abandons the close. The check says which.
TEST(DataDirectoryWithoutWriteBits, TheCheckTellsWhetherTheCloseGoesThrough) {
  for (const bool given_away : {false, true}) {
    if (given_away && ::geteuid() != 0)
      continue;
    SCOPED_TRACE(given_away ? "the board's user's" : "the running user's");
    InstallationTree tree;
    lay_out_healthy(tree);
    ::chmod(tree.data().c_str(), 0555);
    if (given_away)
      give_tree(tree.root(), user_without_account(), board_group);
    const bool abandoned = says_abandoned(check_document(tree));
    if (::geteuid() == 0) {
      EXPECT_EQ(abandoned, given_away);
    }
    const auto before = tree.snapshot();
    const PipedRun close = run_switch(tree, "/R");
    EXPECT_EQ(close.status, abandoned ? 1 : 0) << close.err;
    if (abandoned) {
      EXPECT_EQ(tree.snapshot(), before);
    }
  }
}

// A lock that is a symbolic link, even to a file the user may write, is
// never opened by a run: /R ends on it, and the check says so.
TEST(LockThatIsALink, TheCheckForeseesTheCloseEndingOnIt) {
  InstallationTree tree;
  lay_out_healthy(tree);
  tree.write_home("ELSEWHERE.LCK", "");
  fs::create_symlink(tree.home() / "ELSEWHERE.LCK", tree.data() / "~QUIBOL.LCK");

  const BoardCheck check = check_in_process(tree);
  const std::string lock = std::string(data_directory_path) + "~QUIBOL.LCK";
  const std::vector<FindingKey> expected = {{"lock_present", "null", 0, lock},
                                            {"refused_file", "null", 0, lock}};
  EXPECT_EQ(keys_of(check), expected);
  expect_close_as_foreseen(check, tree);
}

// The lock of a run under way is asked about, never tried: the check tells
// a running close from a stopped one, reports the board whole as it stands
// before the running close, takes nothing of that close's own files for a
// stopped run's, and the close keeps its lock (a run started meanwhile finds
// it held).
TEST(CheckBesideARunningClose, TellsItRunsAndChangesNothing) {
  for (const bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "a close that has committed" : "a close that has not");
    InstallationTree tree;
    if (committed)
      build(Site::committed_close, tree);
    lay_out_healthy(tree);
    const HeldLock held(tree);
    const TreeState before = state_of_tree(tree);

    EXPECT_EQ(keys_of(check_in_process(tree)), std::vector<FindingKey>());
    const json::Value document = check_document(tree);
    EXPECT_EQ(keys_of(document), std::vector<FindingKey>());
    EXPECT_TRUE(document["information"]["run_under_way"].boolean);
    EXPECT_TRUE(document["standings"]["before_a_running_close"].boolean);
    const PipedRun report = run_check(tree);
    EXPECT_EQ(report.status, 0);
    EXPECT_NE(
        report.out.find(". A run of QUIBOL holds the lock now (a close, or /B or /U): this is "
                        "the board as it stood while that run went on.\n"),
        std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("\nStandings before the running close ("), std::string::npos)
        << report.out;
    EXPECT_EQ(first_change(before, state_of_tree(tree)), "");

    const PipedRun close = run_switch(tree, "/R");
    EXPECT_EQ(close.status, 1);
    EXPECT_NE(close.err.find("another run of QUIBOL holds it"), std::string::npos) << close.err;
  }
}

// Checks one after another in a thread of their own, and closes and player
// lists started between them: every run gets its lock.
TEST(CheckBesideCloses, NeverKeepsOneFromItsLock) {
  InstallationTree tree;
  // Enough players that a check spends most of its run reading them: a
  // lock it took would be held nearly all the time a run could try it.
  std::vector<int> seeds;
  for (int seed = 1; seed <= 200; ++seed)
    seeds.push_back(seed);
  build(Site::period_close, tree, seeds);
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
  std::mutex lock;
  std::condition_variable checked;
  long checks = 0;
  std::vector<int> statuses;
  std::atomic<bool> stop{false};
  std::thread checker([&] {
    while (!stop) {
      const PipedRun run = run_check(tree, {"--all"});
      {
        const std::lock_guard<std::mutex> hold(lock);
        ++checks;
        statuses.push_back(run.status);
      }
      checked.notify_all();
    }
  });
  // A generous bound on the wait for one more check to end.
  const auto another_check = [&] {
    std::unique_lock<std::mutex> hold(lock);
    const long seen = checks;
    return checked.wait_for(hold, std::chrono::seconds(60), [&] { return checks > seen; });
  };
  for (const char* switch_text : {"/R", "/B", "/R", "/B", "/R", "/B", "/R", "/B"}) {
    if (!another_check()) {
      ADD_FAILURE() << "no check ended";
      break;
    }
    const PipedRun run = run_switch(tree, switch_text);
    EXPECT_EQ(run.status, 0) << switch_text << "\n" << run.err;
  }
  stop = true;
  checker.join();
  for (const int status : statuses)
    EXPECT_TRUE(status == 0 || status == 1) << status;
}

// A data directory whose host name is not UTF-8 (here "Q" and byte 0x8E,
// the DOS name's Ä in code page 437): the report and the document stay
// UTF-8, the host path with the byte as \x8E and the DOS path by its glyph,
// in the configuration and in a reason alike.
TEST(CheckReport, EscapesAHostPathThatIsNotUtf8) {
  InstallationTree tree;
  lay_out_healthy(tree);
  const std::string host_name = "Q\x8E";
  fs::rename(tree.data(), tree.drive() / "WILDCAT" / host_name);
  std::vector<std::string> config = current_config();
  config[0] = "C:\\WILDCAT\\Q\x8E\\";
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
  const fs::path data = tree.drive() / "WILDCAT" / host_name;
  fs::remove(data / "42.DAT");
  fs::create_directory(data / "42.DAT");

  const std::string host = (tree.drive() / "WILDCAT").string() + "/Q\\x8E/";
  const std::string reason = "cannot open C:\\WILDCAT\\Q\u00C4\\42.DAT (" + host + "42.DAT)";
  const PipedRun report = run_check(tree);
  EXPECT_EQ(report.status, 1) << report.err;
  EXPECT_EQ(escaped_unless_utf8(report.out), report.out) << "not UTF-8:\n" << report.out;
  EXPECT_NE(report.out.find("  data directory  C:\\WILDCAT\\Q\u00C4\\ (" + host + ")\n"),
            std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find(reason), std::string::npos) << report.out;

  const json::Value document = check_document(tree);
  EXPECT_EQ(document["configuration"]["data_directory"]["dos"].string, "C:\\WILDCAT\\Q\u00C4\\");
  EXPECT_EQ(document["configuration"]["data_directory"]["host"].string, host);
  ASSERT_EQ(document["findings"].items.size(), 1u);
  EXPECT_EQ(document["findings"].items[0]["reason"].string.rfind(reason, 0), 0u);

  // A board that cannot be looked at says why in UTF-8 too.
  config[0] = "C:\\WILDCAT\\Q\x8E\\MISSING\\";
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
  const PipedRun refused = run_check(tree);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(escaped_unless_utf8(refused.err), refused.err) << "not UTF-8:\n" << refused.err;
  EXPECT_NE(refused.err.find(host + "MISSING/"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("C:\\WILDCAT\\Q\u00C4\\MISSING\\"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace quibol
