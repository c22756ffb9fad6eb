// quibol-check under the limits a system sets a process, by prlimit(1): an
// index of a million ids without records and a bulletin whose first line
// is 64 MB long take it no more memory than a board in good order, and its
// findings and document stay small; and short of memory at any point it
// ends with status 3 and a reason line, never by a signal or an abort.
// Before, the million ids took 1 GB and 208 MB of JSON, and aborted under
// a limit.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/check_runs.h"
#include "faults/sites.h"
#include "support/address_space_limits.h"
#include "support/crlf.h"

namespace quibol {
namespace {

namespace fs = std::filesystem;

const std::string prlimit = "/usr/bin/prlimit";
// The exit status of a program the system's loader could not start.
constexpr int loader_failed = 127;
// Far more than the program and its libraries need, and far less than a
// million ids took before.
constexpr long roomy_limit = 96L << 20;

// Address-space limits starve the sanitizers' own shadow memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

PipedRun run_limited(const InstallationTree& tree, long limit,
                     const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {prlimit, "--as=" + std::to_string(limit), QUIBOL_CHECK_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_piped(argv, tree.home().string(), tree.environment());
}

class CheckLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(prlimit))
      GTEST_SKIP() << prlimit << " is not installed";
    if (sanitized)
      GTEST_SKIP() << "the sanitizers need more address space than any limit here leaves";
  }
};

TEST_F(CheckLimits, AMillionIdsWithoutRecordsTakeNoMoreMemory) {
  InstallationTree tree;
  lay_out_healthy(tree);
  {
    std::ofstream index(tree.data() / "QUIBOL.IDX", std::ios::binary | std::ios::app);
    for (long id = 1000000; id < 2000000; ++id)
      index << id << "\r\n";
  }
  const PipedRun run = run_limited(tree, roomy_limit, {"--json", "--all"});
  ASSERT_EQ(run.status, 1) << run.err;
  EXPECT_LT(run.out.size(), 64u << 10);
  const json::Value document = json::parse(run.out);
  EXPECT_EQ(document["finding_counts"]["no_record"].number, 1000000);
  EXPECT_EQ(document["findings"].items.size(), 50u);
  EXPECT_EQ(document["counts"]["passed_over"].number, 1000000);
  EXPECT_EQ(winner_of(document), (WinnerKey{"23", "Player 23", 5, "63"}));

  const PipedRun report = run_limited(tree, roomy_limit, {});
  EXPECT_EQ(report.status, 1);
  EXPECT_NE(report.out.find("\n  And 999950 more of kind no_record, counted but not named.\n"),
            std::string::npos);
  EXPECT_NE(report.out.find("\nFindings (1000000)\n"), std::string::npos);
}

// The date of a bulletin is read from its first bytes.
TEST_F(CheckLimits, ABulletinOfOneLongLineIsReadByItsFirstBytes) {
  InstallationTree tree;
  lay_out_healthy(tree);
  {
    std::ofstream bulletin(tree.data() / "QUIBOL.BUL", std::ios::binary);
    bulletin << "@CLS@@0C@----==<=== @0D@QUIBOL @0B@Winner Of The Week Ending 12-20-2026 ";
    const std::string block(1 << 20, '-');
    for (int n = 0; n < 64; ++n)
      bulletin << block;
  }
  const PipedRun run = run_limited(tree, roomy_limit, {"--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["information"]["bulletin"]["date"].string, "12-20-2026");
}

// Run out of memory at any point, the check ends with what it found or
// with status 3 and its reason; it never aborts.
TEST_F(CheckLimits, ACheckShortOfMemoryEndsWithThreeAndItsReason) {
  InstallationTree tree;
  std::vector<int> seeds;
  for (int seed = 1; seed <= 300; ++seed)
    seeds.push_back(seed);
  build(Site::period_close, tree, seeds);
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
  const auto starts = [&](long limit) {
    return run_limited(tree, limit, {"--version"}).status != loader_failed;
  };
  const std::vector<long> limits = address_space_limits(starts);
  ASSERT_FALSE(limits.empty()) << "the program does not start even in 128 MiB";
  int failed = 0;
  int done = 0;
  for (const long limit : limits) {
    SCOPED_TRACE("--as=" + std::to_string(limit));
    const PipedRun run = run_limited(tree, limit, {"--all", "--json"});
    if (run.status == loader_failed)
      continue;
    if (run.status == 0) {
      ++done;
      EXPECT_EQ(json::parse(run.out)["standings"]["ranked"].number, 300);
      continue;
    }
    ++failed;
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_TRUE(run.err.starts_with("quibol-check: ")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_GT(done, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace quibol
