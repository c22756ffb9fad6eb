// Running a command line through COMSPEC on the real host: what the
// stand-in interpreter is handed as a child of the program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/process.h"
#include "support/fake_console.h"
#include "support/posix/scoped_environment.h"
#include "support/temp_tree.h"
#include "textio/command.h"

namespace quibol {
namespace {

// 130 characters whose every position can be told apart.
std::string long_command() {
  std::string command = "DIR C:\\WILDCAT\\QUIBOL > ";
  for (int i = 0; command.size() < 130; ++i)
    command += static_cast<char>('A' + i % 26);
  return command;
}

TEST(RunCommand, HandsTheInterpreterSlashCAndTheFirst124Characters) {
  const TempTree tree;
  const ScopedEnvironment record("RECORD_ARGS_FILE", tree.host("args.txt"));
  // Blanks after the "=" are not part of the name.
  const ScopedEnvironment comspec("COMSPEC", std::string("  ") + RECORD_ARGS_PROGRAM);
  const std::unique_ptr<ProcessEnvironment> processes = make_process_environment();
  FakeConsole fake;
  const std::string command = long_command();
  ASSERT_EQ(command.size(), 130u);

  run_command(*processes, command, fake.console.around_child());
  EXPECT_EQ(tree.contents("args.txt"), "input: none\n/C\n" + command.substr(0, 124) + "\n");
  EXPECT_EQ(fake.output.presents, 1) << "the screen is brought up to date first";
  EXPECT_EQ(fake.output.invalidations, 1) << "and redrawn afterwards";
}

}  // namespace
}  // namespace quibol
