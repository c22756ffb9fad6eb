// Player records on the POSIX host: a rewrite keeps the record's permission
// bits.
#include "players/record.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "players/record_tree.h"

namespace quibol {
namespace {

TEST_F(RecordTest, ARewriteKeepsThePermissionBits) {
  store(crlf_lines(current_record));
  ASSERT_EQ(chmod(tree.host("17.DAT").c_str(), 0640), 0);
  rewrite(current_record);
  struct stat status {};
  ASSERT_EQ(stat(tree.host("17.DAT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace quibol
