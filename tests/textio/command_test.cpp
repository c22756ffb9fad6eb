// Running a command line through COMSPEC, or QUIBOL_COMSPEC, over the fake
// processes: what the interpreter is handed, and what happens without one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "support/raised.h"
#include "textio/command.h"

namespace quibol {
namespace {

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

TEST_F(RunCommandInMemory, QuibolComspecStandsForComspecWhenSet) {
  fs.add_file("/opt/quibol/quibol-cmd");
  processes.set_variable("QUIBOL_COMSPEC", "/opt/quibol/quibol-cmd");
  for (const std::optional<std::string>& comspec :
       {std::optional<std::string>("/usr/bin/quibol-cmd"), std::optional<std::string>()}) {
    if (comspec) {
      processes.set_variable("COMSPEC", *comspec);
    } else {
      processes.unset_variable("COMSPEC");
    }
    run("DIR");
  }
  ASSERT_EQ(processes.runs().size(), 2u);
  for (const FakeProcesses::Run& ran : processes.runs())
    EXPECT_EQ(ran.program, "/opt/quibol/quibol-cmd");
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
