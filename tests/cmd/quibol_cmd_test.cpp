// The built quibol-cmd, as QUIBOL starts it through COMSPEC.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "players/temp_tree.h"
#include "support/pty_terminal.h"

namespace quibol {
namespace {

class QuibolCmdTest : public ::testing::Test {
 protected:
  PipedRun run(const std::string& command) {
    return run_piped({QUIBOL_CMD_BINARY, "/C", command}, tree.host(),
                     {{"QUIBOL_DRIVE_C", tree.host()}, {"TZ", "UTC"}});
  }
  TempTree tree;
};

TEST_F(QuibolCmdTest, ListsADirectoryOnStandardOutput) {
  tree.write("WILDCAT/QUIBOL/17.DAT", "17\r\n");
  const PipedRun result = run("DIR C:\\WILDCAT\\QUIBOL");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("\r\n Volume in drive C has no label\r\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\r\n Directory of C:\\WILDCAT\\QUIBOL\r\n"), std::string::npos);
  EXPECT_NE(result.out.find("\r\n17       DAT             4 "), std::string::npos) << result.out;
}

TEST_F(QuibolCmdTest, DeletesTheOldIndexAsQuibolAsks) {
  tree.write("WILDCAT/QUIBOL/QUIBOL.IDX", "17\r\n");
  const std::string command =
      "IF EXIST C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX DEL C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX";
  EXPECT_EQ(run(command).status, 0);
  EXPECT_FALSE(tree.exists("WILDCAT/QUIBOL/QUIBOL.IDX"));
  const PipedRun again = run(command);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
}

TEST_F(QuibolCmdTest, RefusesWhatItDoesNotKnowWithoutAShell) {
  tree.write("WILDCAT/QUIBOL/17.DAT", "17\r\n");
  const std::string before = tree.snapshot();
  const PipedRun result = run("echo x > made-by-a-shell; DEL C:\\WILDCAT\\QUIBOL\\17.DAT");
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("quibol-cmd: "), std::string::npos) << result.err;
  EXPECT_EQ(tree.snapshot(), before);
}

}  // namespace
}  // namespace quibol
