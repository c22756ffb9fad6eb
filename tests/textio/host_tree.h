// The host's file system and processes over a temporary tree holding
// file.txt, a read-only ro.txt and dir/inner.txt; and a table of calls that
// must fail with the kind DOS reports.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "host/file_system.h"
#include "host/process.h"
#include "support/raised.h"
#include "support/temp_tree.h"

namespace quibol {

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    tree.write("file.txt", "file\r\n");
    tree.write("ro.txt", "kept\r\n");
    tree.make_read_only("ro.txt");
    tree.write("dir/inner.txt", "");
  }

  TempTree tree;
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
  const std::unique_ptr<ProcessEnvironment> processes = make_process_environment();
};

struct Failure {
  std::string what;
  std::function<void(FileSystem&, const TempTree&)> call;
  ErrorKind kind;
};

// Each call fails with its kind, and neither file.txt nor ro.txt changes.
inline void expect_failures(FileSystem& fs, const TempTree& tree,
                            const std::vector<Failure>& failures) {
  for (const Failure& failure : failures) {
    EXPECT_EQ(kind_raised([&] { failure.call(fs, tree); }), failure.kind) << failure.what;
  }
  EXPECT_EQ(tree.contents("ro.txt"), "kept\r\n");
  EXPECT_EQ(tree.contents("file.txt"), "file\r\n");
}

}  // namespace quibol
