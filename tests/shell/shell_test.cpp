// The start-up sequence, the switch dispatch and the endings the operations
// return, driven in-process over the console doubles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "run/ending.h"
#include "shell/shell.h"
#include "support/case_table.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// Which fake operation the dispatch chose.
std::string chosen;

Ending fake_close(Services&) {
  chosen = "/R";
  return Ending::as_shown();
}
Ending fake_list(Services&) {
  chosen = "/B";
  return Ending::as_shown();
}

// Stands in for the program's own switch table in every test that passes no table of its own to
// run.
const std::vector<Switch> fake_switches = {{"/R", fake_close}, {"/B", fake_list}};

struct ShellTest : ::testing::Test {
  FakeConsole fake;
  std::unique_ptr<FileSystem> fs = make_host_file_system();
  FakeProcesses processes{*fs};
  TextFiles files{*fs, DosPaths(*fs, processes)};
  Services program{fake.console, files, *fs, processes, fake.clock};

  int run(const std::vector<std::string>& arguments,
          const std::vector<Switch>& switches = fake_switches) {
    // The record is a global that outlives the fixture, so an earlier test's choice would
    // otherwise show up when no operation runs.
    chosen.clear();
    return run_quibol(program, arguments, switches);
  }
};

// A row that leaves out the status gets 0, so only the refused tails spell out their 2.
struct DispatchCase {
  std::vector<std::string> arguments;
  std::string operation;  // empty: the help screen
  int status = 0;         // 2 for a tail that is no switch
};

class Dispatch : public ShellTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, ChoosesByTheWholeUpperCasedTail) {
  EXPECT_EQ(run(GetParam().arguments), GetParam().status);
  EXPECT_EQ(chosen, GetParam().operation);
  // Both a request for help and a refused tail leave the operation empty and show the help screen;
  // the status and the report tell them apart.
  if (GetParam().operation.empty()) {
    EXPECT_EQ(fake.row(1), "Command line switches are:");
  }
  // Only a tail that is no switch has something to say besides the screen.
  EXPECT_EQ(program.report.empty(), GetParam().status == 0) << program.report.text();
}

// Leading blanks are skipped, as "   /B" shows, but a trailing blank or a leading tab makes the
// tail no switch. More than one argument is refused too, even when one of them is empty and the
// other is /B.
INSTANTIATE_TEST_SUITE_P(
    Tails, Dispatch,
    ::testing::Values(DispatchCase{{"/R"}, "/R"}, DispatchCase{{"/r"}, "/R"},
                      DispatchCase{{"   /B"}, "/B"}, DispatchCase{{"/?"}, ""},
                      DispatchCase{{"  /?"}, ""}, DispatchCase{{"/b "}, "", 2},
                      DispatchCase{{"/B x"}, "", 2}, DispatchCase{{"-B"}, "", 2},
                      DispatchCase{{"B"}, "", 2}, DispatchCase{{"\t/B"}, "", 2},
                      DispatchCase{{}, "", 2}, DispatchCase{{""}, "", 2},
                      DispatchCase{{"/B", "x"}, "", 2}, DispatchCase{{"", "/B"}, "", 2},
                      DispatchCase{{"/x"}, "", 2}, DispatchCase{{std::string(10000, 'B')}, "", 2},
                      DispatchCase{{"/\x82\xFF"}, "", 2}));

TEST_F(ShellTest, HelpScreenHasItsEighteenLinesFromRowOne) {
  run({"/?"});
  const std::vector<std::string> expected = {
      "Command line switches are:",
      "",
      "/?    For this screen.",
      "",
      "/R    Reset Users Lotto Stats. Does not effect banked time.",
      "      Creats a @ CODE winners bulletin called QUIBOL.BUL",
      "",
      "/U    Upgrade to version 2.0 from 1.4 down.",
      "",
      "/N    New Instalation. Use this option for new instalations only!",
      "",
      "/B    Build Users's List for LISTing with file brouser.",
      "      This option will build a file called PLAYERS.LST",
      "      in the QUIBOL DIR which will have the stats for",
      "      ALL players. This option should be used any time",
      "      you want to see who is palying. After the File is",
      "      updated you may list it to see the full stats of",
      "      all players.",
  };
  // Going on to row 25 also proves that nothing is left below the text: row 18 reads expected[17],
  // and from row 19 on a blank row is wanted.
  for (int row = 1; row <= 25; ++row) {
    const std::string want = row <= 18 ? expected[row - 1] : "";
    EXPECT_EQ(fake.row(row), want) << "row " << row;
  }
  EXPECT_EQ(fake.output.finishes, 1);
}

// An operation that only ends leaves the start-up banner in view.
TEST_F(ShellTest, BannerStandsAtRowTenInLightGreyOnBlack) {
  run({"/R"});
  EXPECT_EQ(fake.row(10), "                             QUIBOL.EXE v2.0");
  // This has to be an ASSERT, because the next check calls front(), which is undefined on an empty
  // string.
  ASSERT_FALSE(fake.row(11).empty());
  EXPECT_EQ(fake.row(11).front(), ' ') << "the maker's notice is indented";
  // Attribute 0x07 is foreground 7 on background 0.
  EXPECT_EQ(fake.console.screen().cell(10, 30).attr, 0x07);
  EXPECT_EQ(fake.row(9), "");
  EXPECT_EQ(fake.row(12), "");
}

const Error missing_config = Error(ErrorKind::file_not_found, "QUIBOL.CFG")
                                 .doing("open", HostPath("/srv/bbs/WILDCAT/QUIBOL.CFG"))
                                 .named(DosPath("QUIBOL.CFG"))
                                 .because("no such file")
                                 .advising("is this the Wildcat home directory?");

struct EndingCase {
  const char* what;
  Operation operation;
  int status;
  int row;  // of the message; 0 for an empty screen
  std::string message;
  bool reason;  // the report names the failure
};

class Ended : public ShellTest, public ::testing::WithParamInterface<EndingCase> {};

// Whatever colour the operation left, the message stands alone in light grey
// on black, and a failure has status 1 and one line that says why.
TEST_P(Ended, ShowsItsMessageAloneAndSaysWhy) {
  const EndingCase& c = GetParam();
  fake.console.set_colour(14, 1);
  EXPECT_EQ(run({"/R"}, {{"/R", c.operation}}), c.status);
  // The host path as the host spells it from the root.
  EXPECT_EQ(program.report.text(),
            c.reason ? "quibol /R: cannot open QUIBOL.CFG (" +
                           fs->full_path("/srv/bbs/WILDCAT/QUIBOL.CFG") +
                           "): no such file; is this the Wildcat home directory?\n"
                     : "");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(fake.row(row), row == c.row ? c.message : "") << "row " << row;
  EXPECT_EQ(fake.console.screen().cell(1, 1).attr, 0x07);
  EXPECT_EQ(fake.console.screen().cursor_row(), (c.row == 0 ? 11 : c.row) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Ended,
    ::testing::Values(
        EndingCase{"failed_at_row_eleven",
                   [](Services&) {
                     return Ending::failed(11, "QUIBOL.CFG was not found!", missing_config);
                   },
                   1, 11, "QUIBOL.CFG was not found!", true},
        EndingCase{"failed_on_an_empty_screen",
                   [](Services&) { return Ending::failed(11, "", missing_config); }, 1, 0, "",
                   true},
        // A failure that got past every step of an operation.
        EndingCase{"failure_unnamed_by_any_step",
                   [](Services&) -> Ending { raise(missing_config); }, 1, 0, "", true},
        EndingCase{"done_at_row_one", [](Services&) { return Ending::done(1, "Done!"); }, 0, 1,
                   "Done!", false}),
    case_table::test_name);

}  // namespace
}  // namespace quibol
