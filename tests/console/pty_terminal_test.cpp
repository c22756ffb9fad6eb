// The harness every end-to-end test stands on, checked with the system shell.
#include "support/posix/pty_terminal.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quibol {
namespace {

// The script is a single argument, so only the shell splits and expands it.
std::vector<std::string> shell(const std::string& script) {
  return {"/bin/sh", "-c", script};
}

// The form ${PROBE_GONE-unset} gives "unset" only for a variable that does not exist; an empty one
// would print nothing, so removal and emptying are told apart.
TEST(PtyTerminalHarness, RunsInTheDirectoryWithTheEnvironmentChanged) {
  PtyTerminal term(
      shell("printf '%s|%s|%s|' \"$PROBE_VALUE\" \"${PROBE_GONE-unset}\" \"$TERM\"; pwd"), "/tmp",
      {{"PROBE_VALUE", "set"}, {"PROBE_GONE", std::nullopt}});
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_EQ(term.row_text(1), "set|unset|xterm-256color|/tmp");
}

TEST(PtyTerminalHarness, ReportsExitStatusesAndSignals) {
  PtyTerminal exits(shell("exit 3"));
  EXPECT_EQ(exits.wait_exit(), 3);
  PtyTerminal killed(shell("kill -TERM $$"));
  // A death by signal is reported as 128 plus its number, here 143 for SIGTERM.
  EXPECT_EQ(killed.wait_exit(), 128 + 15);
  PtyTerminal missing({"/nonexistent/program"});
  EXPECT_EQ(missing.wait_exit(), 127);
  EXPECT_TRUE(missing.screen_contains("cannot run /nonexistent/program"));
}

// The flood scrolls out of view, so it is counted in the raw bytes; nothing else the script prints
// contains a y.
TEST(PtyTerminalHarness, ReadsEverythingWrittenBeforeTheEnd) {
  PtyTerminal term(
      shell("head -c 300000 /dev/zero | tr '\\0' y; printf '\\033[25;1H\\033[2Klast'"));
  EXPECT_EQ(term.wait_exit(), 0);
  const std::string& raw = term.raw_output();
  EXPECT_EQ(std::count(raw.begin(), raw.end(), 'y'), 300000);
  EXPECT_EQ(term.row_text(25), "last");
}

TEST(PtyTerminalHarness, TypedKeysReachAProgramInRawMode) {
  PtyTerminal term(shell("stty raw -echo; head -c 3 | od -An -tu1; stty sane"));
  // Before raw mode the terminal driver could turn the CR into a newline and take byte 127 as an
  // erase.
  ASSERT_TRUE(term.wait_for_raw_mode());
  term.send("\r\x1b\x7f");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.screen_contains("13  27 127")) << term.screen_text();
}

TEST(PtyTerminalHarness, TheWindowHasItsSizeAndAResizeReachesTheProgram) {
  // The trap is set before the first size is printed, so seeing "20 60" proves that the resize
  // signal will be caught.
  PtyTerminal term(shell("trap 'stty size; exit 0' WINCH; stty size; while :; do sleep 0.01; done"),
                   {}, {}, {20, 60});
  ASSERT_TRUE(term.wait_for_text(1, 1, "20 60")) << term.screen_text();
  EXPECT_EQ(term.terminal().size().rows, 20);
  EXPECT_EQ(term.terminal().size().columns, 60);
  term.resize({40, 120});
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_EQ(term.row_text(2), "40 120") << term.screen_text();
  EXPECT_EQ(term.terminal().size().columns, 120);
  EXPECT_EQ(term.row_text(40), "");
}

TEST(PtyTerminalHarness, RunPipedFeedsInputAndSeparatesTheOutputs) {
  const PipedRun run =
      run_piped(shell("cat; echo problem >&2; [ -t 1 ] || echo piped"), "/", {}, "keys\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "keys\npiped\n");
  EXPECT_EQ(run.err, "problem\n");
}

TEST(PtyTerminalHarness, RunPipedSurvivesAProgramThatReadsNothing) {
  // One mebibyte is more than a pipe normally holds, so the write meets a reader that has gone.
  const PipedRun run = run_piped({"/bin/true"}, {}, {}, std::string(1 << 20, 'k'));
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace quibol
