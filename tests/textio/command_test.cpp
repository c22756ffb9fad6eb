// Running a command line through COMSPEC: the stand-in interpreter on the
// real host for what a child is handed, the fake processes for what happens
// without an interpreter.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "host/files.h"
#include "host/process.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/command.h"
#include "textio/scoped_environment.h"
#include "textio/temp_directory.h"

namespace quibol {
namespace {

template <typename F>
std::optional<ErrorKind> kind_raised(F f) {
  try {
    f();
  } catch (const Error& error) {
    return error.kind();
  }
  return std::nullopt;
}

// 130 characters whose every position can be told apart.
std::string long_command() {
  std::string command = "DIR C:\\WILDCAT\\QUIBOL > ";
  for (int i = 0; command.size() < 130; ++i)
    command += static_cast<char>('A' + i % 26);
  return command;
}

TEST(RunCommand, HandsTheInterpreterSlashCAndTheFirst124Characters) {
  const TempDirectory tree;
  const ScopedEnvironment record("RECORD_ARGS_FILE", tree.at("args.txt"));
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

class RunCommandInMemory : public ::testing::Test {
 protected:
  RunCommandInMemory() { fs.add_file("/usr/bin/quibol-cmd"); }

  void run(const std::string& command) {
    run_command(processes, command, fake.console.around_child());
  }

  MemoryFileSystem fs;
  FakeProcesses processes{fs};
  FakeConsole fake;
};

TEST_F(RunCommandInMemory, ACommandThatFitsIsPassedWhole) {
  processes.set_variable("COMSPEC", "/usr/bin/quibol-cmd");
  const std::string command(max_command_length, 'x');
  run(command);
  ASSERT_EQ(processes.runs().size(), 1u);
  EXPECT_EQ(processes.runs()[0].program, "/usr/bin/quibol-cmd");
  EXPECT_EQ(processes.runs()[0].args, (std::vector<std::string>{"/C", command}));
}

TEST_F(RunCommandInMemory, WithoutAnInterpreterNothingRuns) {
  for (const std::optional<std::string>& comspec :
       {std::optional<std::string>(), std::optional<std::string>(""), {"   "}}) {
    if (comspec) {
      processes.set_variable("COMSPEC", *comspec);
    } else {
      processes.unset_variable("COMSPEC");
    }
    EXPECT_EQ(kind_raised([&] { run("DIR"); }), ErrorKind::illegal_argument);
  }
  EXPECT_TRUE(processes.runs().empty());
  EXPECT_EQ(fake.output.presents, 0);
  EXPECT_EQ(fake.output.invalidations, 0);
}

TEST_F(RunCommandInMemory, AMissingInterpreterIsFileNotFoundAndTheConsoleComesBack) {
  processes.set_variable("COMSPEC", "/usr/bin/no-such-interpreter");
  EXPECT_EQ(kind_raised([&] { run("DIR"); }), ErrorKind::file_not_found);
  EXPECT_TRUE(processes.runs().empty());
  EXPECT_EQ(fake.output.invalidations, 1);
}

}  // namespace
}  // namespace quibol
