// quibol-view under a limit of its address space (prlimit --as): a display
// file much larger than the limit, from a file or made on the fly on
// standard input, is shown and written in every format within it, since
// memory is bounded by a block of the file and never by its size; and
// under any limit a run ends with its whole output or with status 1 and one
// line of reason, never with an abort; and a limit of a file's size fails
// the output as a full disk does. The sanitizers' shadow memory cannot live
// under a limit of the address space: their build skips those tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/piped_run.h"
#include "support/posix/pty_terminal.h"
#include "view/closed_bulletins.h"
#include "view/display_files.h"

namespace quibol {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

const std::string prlimit = "/usr/bin/prlimit";

// 64 MiB of address space for a file four times as large.
constexpr long long limit_bytes = 64LL << 20;
constexpr long long file_bytes = 256LL << 20;

const std::vector<std::vector<std::string>> conversions = {
    {"--to", "ans"}, {"--to", "ans-utf8"}, {"--to", "ctrl-a"}, {"--to", "pipe"},
    {"--to", "txt"}, {"--to", "txt-utf8"}, {"--to", "html"},   {},  // the plain text
};

std::string as_limit(long long bytes) {
  return "--as=" + std::to_string(bytes);
}

class Limits : public DisplayFiles {
 protected:
  void SetUp() override {
    if (::access(prlimit.c_str(), X_OK) != 0)
      GTEST_SKIP() << prlimit << " is not installed (Debian's package util-linux)";
  }

  // The run under the limit, standard output to nowhere: a shell line
  // that starts with `before` (a pipe into it, or nothing).
  PipedRun limited(long long bytes, const std::vector<std::string>& arguments,
                   const std::string& before = {}) {
    std::vector<std::string> argv = {
        "/bin/sh", "-c",
        before + "exec " + prlimit + " " + as_limit(bytes) + " -- \"$0\" \"$@\" >/dev/null",
        viewer};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_piped(argv, {}, {}, {}, std::chrono::minutes(5));
  }
};

// Under a limit of the address space.
class MemoryLimits : public Limits {
 protected:
  void SetUp() override {
    if (sanitized)
      GTEST_SKIP() << "the sanitizers cannot run under a limit of the address space";
    Limits::SetUp();
  }
};

TEST_F(MemoryLimits, EveryFormatOfAFileFourTimesTheLimit) {
  // Sparse: a quarter of a gigabyte of NULs, one line that never ends.
  const std::string big = file("BIG.BUL", "");
  std::filesystem::resize_file(big, static_cast<std::uintmax_t>(file_bytes));
  for (std::vector<std::string> arguments : conversions) {
    arguments.push_back(big);
    const PipedRun run = limited(limit_bytes, arguments);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments) << "\n" << run.err;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(MemoryLimits, EveryFormatOfLinesMadeOnStandardInput) {
  const std::string lines = "yes '@0E@Winner @FIRST@ @8E@blink @07@and @XX@ plain' | head -c " +
                            std::to_string(file_bytes) + " | ";
  for (std::vector<std::string> arguments : conversions) {
    arguments.push_back("-");
    const PipedRun run = limited(limit_bytes, arguments, lines);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments) << "\n" << run.err;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(MemoryLimits, TheTerminalViewOfAFileFourTimesTheLimit) {
  const std::string big = file("BIG.BUL", "");
  std::filesystem::resize_file(big, static_cast<std::uintmax_t>(file_bytes));
  dir_.write("END.BUL", "\r\nthe end of a large file\r\n");
  { std::ofstream(big, std::ios::binary | std::ios::app) << dir_.read("END.BUL"); }
  PtyTerminal term({"/bin/sh", "-c", "exec \"$0\" \"$@\" </dev/null", prlimit,
                    as_limit(limit_bytes), "--", viewer, big},
                   {}, {}, {}, PtyTerminal::ErrorOutput::apart);
  EXPECT_EQ(term.wait_exit(std::chrono::minutes(5)), 0) << term.error_output();
  EXPECT_TRUE(term.screen_contains("the end of a large file")) << term.screen_text();
}

// A limit of a file's size (ulimit -f) stops the write of the output, which
// then fails as on a full disk: status 1, one line of reason, no file.
TEST_F(Limits, AFileSizeLimitEndsWithAReasonAndNoFile) {
  const std::string bulletin = file("QUIBOL.BUL", std::string(200000, 'x') + "\r\n");
  std::vector<std::string> argv = {"/bin/sh",
                                   "-c",
                                   "exec " + prlimit + " --fsize=65536 -- \"$0\" \"$@\"",
                                   viewer,
                                   "--to",
                                   "txt",
                                   "--output",
                                   dir_.host("OUT.TXT"),
                                   bulletin};
  const PipedRun run = run_piped(argv);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.rfind("quibol-view: cannot write " + dir_.host("OUT.TXT") + ": ", 0), 0u)
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"QUIBOL.BUL"});
}

// The whole output of the run, or status 1, one line of reason and no
// output file at all: under every limit from below what the C++ runtime
// needs to start the program to well above what the run needs.
TEST_F(MemoryLimits, EveryRunEndsWithItsOutputOrAReason) {
  const std::string bulletin = file("QUIBOL.BUL", closed_winner_bulletin());
  const std::string output = dir_.host("OUT");
  const std::vector<std::vector<std::string>> runs = {
      {"--to", "html", "--output", output, bulletin},
      {"--to", "ans", "--no-sauce", "--output", output, bulletin},
      {"--to", "txt-utf8", "--output", output, bulletin},
  };
  std::vector<std::string> expected;
  for (const auto& arguments : runs) {
    std::vector<std::string> argv = {viewer};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(run_piped(argv).status, 0);
    expected.push_back(dir_.read("OUT"));
    std::filesystem::remove(output);
  }
  int ended_for_memory = 0;
  for (long long bytes = 5LL << 20; bytes <= 24LL << 20; bytes += 128 << 10) {
    // Below what the C++ runtime needs to start a program at all, the run
    // ends before quibol-view's own code does anything: the loader cannot
    // map the program, or the runtime's start-up aborts, as it does for
    // any C++ program.
    if (limited(bytes, {"--version"}).status != 0)
      continue;
    for (std::size_t n = 0; n < runs.size(); ++n) {
      const PipedRun run = limited(bytes, runs[n]);
      const std::string what = std::to_string(bytes) + " bytes: " + runs[n][1];
      if (run.status == 0) {
        EXPECT_EQ(dir_.read("OUT"), expected[n]) << what;
        std::filesystem::remove(output);
      } else {
        ++ended_for_memory;
        EXPECT_EQ(run.status, 1) << what << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("quibol-view: ", 0), 0u) << what << "\n" << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << what << "\n" << run.err;
        EXPECT_EQ(dir_.names(), std::vector<std::string>{"QUIBOL.BUL"}) << what;
      }
    }
  }
  // The ladder reaches down to limits that the runs do not fit in.
  EXPECT_GT(ended_for_memory, 0);
}

}  // namespace
}  // namespace quibol
