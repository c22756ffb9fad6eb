// The built quibol-cmd on POSIX, where a reader that has gone is a signal.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/posix/closed_outputs.h"
#include "support/temp_tree.h"

namespace quibol {
namespace {

// The listing is what DIR is for: when its reader has gone, the command
// fails, by SIGPIPE as a shell starts it, or with a line on standard error
// when a parent has left SIGPIPE ignored.
TEST(QuibolCmdPosixTest, AListingWhoseReaderHasGoneFailsTheCommand) {
  TempTree tree;
  tree.write("WILDCAT/QUIBOL/17.DAT", "17\r\n");
  const Environment drive = {{"QUIBOL_DRIVE_C", tree.host()}};
  const std::vector<std::string> dir = {QUIBOL_CMD_BINARY, "/C", "DIR C:\\WILDCAT\\QUIBOL"};
  const PipedRun by_default =
      run_with_closed_outputs(ClosedOutputs::output, dir, tree.host(), drive);
  EXPECT_EQ(by_default.status, 128 + SIGPIPE) << by_default.err;

  std::vector<std::string> ignoring = {"/bin/sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\""};
  ignoring.insert(ignoring.end(), dir.begin(), dir.end());
  const PipedRun ignored =
      run_with_closed_outputs(ClosedOutputs::output, ignoring, tree.host(), drive);
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.err, "quibol-cmd: device: cannot write the listing to standard output\n");
}

}  // namespace
}  // namespace quibol
