// The real program under the limits a system sets a process: a file size
// limit, a few file descriptors, little memory. Every run ends with its exit
// status and a reason line on standard error, never by a signal or an
// abort, leaves no staged file or lock behind, and a close leaves the board
// as it was before it or as the whole close leaves it. The limits are set
// by prlimit(1), as a sysop's ulimit sets them for an event.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "faults/close_check.h"
#include "faults/endings.h"
#include "faults/site_runs.h"
#include "faults/sites.h"
#include "support/address_space_limits.h"
#include "support/case_table.h"
#include "support/installation_tree.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;
namespace fs = std::filesystem;

const std::string prlimit = "/usr/bin/prlimit";
// The exit status of a program the system's loader could not start (it could
// not map the C library, say): the program itself never ends so.
constexpr int loader_failed = 127;

// Address-space limits starve the sanitizers' own shadow memory before the
// program is reached, and without a spare descriptor their checks of a
// pointer cannot make the pipe they look at memory through.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

PipedRun run_limited(const InstallationTree& tree, const std::string& limit,
                     const std::string& switch_text, const std::string& keys) {
  Environment environment = tree.environment(QUIBOL_CMD_BINARY);
  return run_piped({prlimit, limit, QUIBOL_BINARY, switch_text}, tree.home().string(), environment,
                   keys);
}

// The files a run keeps only while it runs, anywhere in the installation.
std::vector<std::string> leftovers(const InstallationTree& tree) {
  std::vector<std::string> left;
  for (const fs::path& directory : {tree.home(), tree.data()}) {
    if (!fs::is_directory(directory))
      continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      if (is_leftover_name(entry.path().filename().string()))
        left.push_back(entry.path().string());
    }
  }
  return left;
}

// The run ended on a failure it names: status 1 and, last on standard
// error, one line from the run that says why (the speaker "quibol" alone
// allows the switch after it, which the memory may run out before).
void expect_reason(const PipedRun& run, const std::string& speaker) {
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.back(), '\n');
  const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
  const std::string line = run.err.substr(last == std::string::npos ? 0 : last + 1);
  EXPECT_TRUE(line.starts_with(speaker + ": ") ||
              (speaker == "quibol" && line.starts_with("quibol /R: ")))
      << run.err;
}

struct LimitCase {
  const char* what;
  std::string limit;
  Site site;
  std::string reason;  // a part of the reason line
};

class ResourceLimit : public ::testing::TestWithParam<LimitCase> {};

// A file size limit of 0 once killed /R, /B and /U with SIGXFSZ, leaving the
// lock and a staged file; a run without a spare descriptor for the pipe of
// the thread that draws the screen aborted.
TEST_P(ResourceLimit, EndsTheRunWithItsReason) {
  const LimitCase& c = GetParam();
  if (!fs::exists(prlimit))
    GTEST_SKIP() << prlimit << " is not installed";
  if (sanitized && c.limit.starts_with("--nofile"))
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
  InstallationTree tree;
  build(c.site, tree);
  const Snapshot before = close_state(tree);

  const PipedRun run = run_limited(tree, c.limit, run_of(c.site).switch_text, run_of(c.site).keys);

  expect_reason(run, std::string("quibol ") + run_of(c.site).switch_text);
  EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  EXPECT_EQ(leftovers(tree), std::vector<std::string>{});
  if (c.site == Site::period_close) {
    EXPECT_EQ(close_state(tree), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ResourceLimit,
    ::testing::Values(
        LimitCase{"close_no_file_size", "--fsize=0", Site::period_close, "file too large"},
        LimitCase{"list_no_file_size", "--fsize=0", Site::players_list, "file too large"},
        LimitCase{"upgrade_no_file_size", "--fsize=0", Site::upgrade, "file too large"},
        LimitCase{"close_four_files", "--nofile=4", Site::period_close, "too many open files"},
        LimitCase{"list_four_files", "--nofile=4", Site::players_list, "too many open files"},
        LimitCase{"upgrade_four_files", "--nofile=4", Site::upgrade, "too many open files"}),
    case_table::test_name);

// On a terminal the screen is drawn by a thread of its own, which needs a
// pipe and a stack: without them the run ends before it starts, and says so.
TEST(ResourceLimitOnATerminal, AThreadThatCannotStartEndsTheRunWithItsReason) {
  if (!fs::exists(prlimit))
    GTEST_SKIP() << prlimit << " is not installed";
  struct TerminalCase {
    std::string limit;
    std::string reason;
  };
  if (sanitized)
    GTEST_SKIP() << "the sanitizers need descriptors and address space of their own";
  const std::vector<TerminalCase> cases = {
      {"--nofile=4", "too many open files"},
      {"--as=12000000", "cannot start the thread that draws the screen"}};
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.limit);
    InstallationTree tree;
    build(Site::period_close, tree);
    const Snapshot before = close_state(tree);
    PtyTerminal term({prlimit, c.limit, QUIBOL_BINARY, "/R"}, tree.home().string(),
                     tree.environment(QUIBOL_CMD_BINARY), TerminalSize{},
                     PtyTerminal::ErrorOutput::apart);
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_TRUE(term.error_output().starts_with("quibol /R: ")) << term.error_output();
    EXPECT_NE(term.error_output().find(c.reason), std::string::npos) << term.error_output();
    EXPECT_EQ(close_state(tree), before);
  }
}

// Run out of memory at any point, a close either ends as it would have or
// ends with its reason and changes nothing; it never aborts. Before, a
// limit of 6 MB made it abort before its first step ("terminate called
// without an active exception"), with nothing said of why.
TEST(MemoryLimit, ACloseShortOfMemoryEndsWithItsReasonAndTheBoardBeforeOrAfter) {
  if (!fs::exists(prlimit))
    GTEST_SKIP() << prlimit << " is not installed";
  if (sanitized)
    GTEST_SKIP() << "the sanitizers need more address space than any limit here leaves";
  constexpr int players = 300;
  InstallationTree finished;
  build_close_board(finished, players);
  const Snapshot before = close_state(finished);
  ASSERT_EQ(run_quibol(finished, "/R", "").status, 0);
  const CloseStates states{before, close_state(finished)};

  const auto starts = [&](long limit) {
    InstallationTree tree;
    build_close_board(tree, 1);
    return run_limited(tree, "--as=" + std::to_string(limit), "/B", "").status != loader_failed;
  };
  const std::vector<long> limits = address_space_limits(starts);
  ASSERT_FALSE(limits.empty()) << "the program does not start even in 128 MiB";

  int failed = 0;
  int done = 0;
  for (const long limit : limits) {
    SCOPED_TRACE("--as=" + std::to_string(limit));
    InstallationTree tree;
    build_close_board(tree, players);
    const PipedRun run = run_limited(tree, "--as=" + std::to_string(limit), "/R", "");
    // Where the address space is laid out at random, the loader may fail
    // a little above the least it needed once.
    if (run.status == loader_failed)
      continue;
    if (run.status == 0) {
      ++done;
    } else {
      ++failed;
      expect_reason(run, "quibol");
    }
    // Whatever a failure left, the next run recovers.
    ASSERT_EQ(run_quibol(tree, "/B", "").status, 0);
    EXPECT_NE(states.judge(close_state(tree)), Settled::third) << run.err;
    EXPECT_EQ(leftovers(tree), std::vector<std::string>{});
  }
  // The limits reach from too little memory to enough.
  EXPECT_GT(failed, 0);
  EXPECT_GT(done, 0);
}

// An index the rebuild extends is copied a block at a time: before, the
// whole old index was read into memory, and one of 360 MB made /U end on
// std::bad_alloc under a limit of 250 MB. The interpreter here lists the
// data directory but, as one that could not delete the old index, leaves
// it where it is.
TEST(MemoryLimit, TheRebuildOfALargeIndexCostsABlockOfMemory) {
  if (!fs::exists(prlimit))
    GTEST_SKIP() << prlimit << " is not installed";
  if (sanitized)
    GTEST_SKIP() << "the sanitizers need more address space than any limit here leaves";
  InstallationTree tree;
  build(Site::upgrade, tree);
  constexpr std::uintmax_t old_size = 200u << 20;
  {
    // A file of zeros with no block on the disk, "17" at its end.
    std::ofstream index(tree.data() / "QUIBOL.IDX", std::ios::binary | std::ios::trunc);
    index.seekp(static_cast<std::streamoff>(old_size - 4));
    index << "17\r\n";
  }
  const fs::path interpreter = tree.root() / "lists-only";
  {
    std::ofstream script(interpreter);
    script << "#!/bin/sh\ncase \"$2\" in DIR*) exec " << QUIBOL_CMD_BINARY
           << " \"$@\" ;; esac\nexit 0\n";
  }
  fs::permissions(interpreter, fs::perms::owner_all);
  Environment environment = tree.environment(interpreter.string());
  const PipedRun run = run_piped({prlimit, "--as=100000000", QUIBOL_BINARY, "/U"},
                                 tree.home().string(), environment, "N");
  EXPECT_EQ(run.status, 0) << run.err;
  // The old index stays as it was, the new ids after it.
  EXPECT_EQ(fs::file_size(tree.data() / "QUIBOL.IDX"),
            old_size + std::string("17\r\n23\r\n42\r\n").size());
  std::ifstream index(tree.data() / "QUIBOL.IDX", std::ios::binary);
  index.seekg(static_cast<std::streamoff>(old_size - 4));
  std::string tail((std::istreambuf_iterator<char>(index)), std::istreambuf_iterator<char>());
  EXPECT_EQ(tail, "17\r\n17\r\n23\r\n42\r\n");
}

}  // namespace
}  // namespace quibol
