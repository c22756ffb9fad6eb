// The start-up sequence, the switch dispatch and the stage-coded handler,
// driven in-process over the console doubles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/files.h"
#include "run/endings.h"
#include "shell/shell.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"

namespace quibol {
namespace {

// Which fake operation the dispatch chose.
std::string chosen;

// Both fakes note their switch before calling end_program, so the record stands whether or not
// that call returns.
void fake_close(Program& program) {
  chosen = "/R";
  end_program(program);
}
void fake_list(Program& program) {
  chosen = "/B";
  end_program(program);
}

// Stands in for the program's own switch table in every test that passes no table of its own to
// run.
const std::vector<Switch> fake_switches = {{"/R", fake_close}, {"/B", fake_list}};

// Members are built in the order declared, which matters here: processes, files and program all
// take *fs, and program also takes the console, files and processes. GoogleTest makes a new
// fixture for each test, so every test begins with a fresh screen and report.
struct ShellTest : ::testing::Test {
  FakeConsole fake;
  std::unique_ptr<FileSystem> fs = make_host_file_system();
  FakeProcesses processes{*fs};
  Files files{*fs, DosPaths(*fs, processes)};
  Program program{fake.console, files, *fs, processes, fake.clock};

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

struct StageCase {
  Stage stage;
  std::string message;
};

class Handler : public ShellTest, public ::testing::WithParamInterface<StageCase> {};

// An operation receives nothing but the Program, so the test hands the stage to it through this
// global, which must be set before run.
Stage failing_stage;
void fail_under_stage(Program& program) {
  program.stage = failing_stage;
  // The pieces chained on here come back in the report line checked below: the verb and path from
  // doing, the reason after the colon and the advice after the semicolon.
  raise(Error(ErrorKind::file_not_found, "QUIBOL.CFG")
            .doing("open", "/srv/bbs/WILDCAT/QUIBOL.CFG")
            .named("QUIBOL.CFG")
            .because("no such file")
            .advising("is this the Wildcat home directory?"));
}

// Every one of them is a failure: status 1, and one line that says why.
TEST_P(Handler, EndingStagesShowTheirMessageAtRowEleven) {
  failing_stage = GetParam().stage;
  // Starts from a colour other than the default, so the 0x07 expected at row 1, column 1 shows
  // that the ending restored it.
  fake.console.set_colour(14, 1);
  EXPECT_EQ(run({"/R"}, {{"/R", fail_under_stage}}), 1);
  // The host path as the host spells it from the root.
  EXPECT_EQ(program.report.text(), "quibol /R: cannot open QUIBOL.CFG (" +
                                       fs->full_path("/srv/bbs/WILDCAT/QUIBOL.CFG") +
                                       "): no such file; is this the Wildcat home directory?\n");
  // Looking at all 25 rows also catches a start-up banner left at rows 10 and 11. For Stage::none
  // the message is empty, so the whole screen must be blank.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(fake.row(row), row == 11 ? GetParam().message : "") << "row " << row;
  }
  EXPECT_EQ(fake.console.screen().cell(1, 1).attr, 0x07);
  // The cursor ends one row below the message, and does so even for the stage that shows none.
  EXPECT_EQ(fake.console.screen().cursor_row(), 12);
}

// The message follows the stage and not the error: the same QUIBOL.CFG failure is raised in each
// case, yet upgrade_listing speaks of QUIBOL.TMP.
INSTANTIATE_TEST_SUITE_P(
    Stages, Handler,
    ::testing::Values(StageCase{Stage::none, ""},
                      StageCase{Stage::upgrade_config, "QUIBOL.CFG was not found!"},
                      StageCase{Stage::upgrade_listing, "QUIBOL.TMP was not found!"},
                      StageCase{Stage::close_setup, "Unknown Error after Setup!"},
                      StageCase{Stage::close_config,
                                "*ERROR* No QUIBOL.CFG or you need to use the /U option!"}));

// At these stages an error does not end the program: handle_error returns the point to go on from,
// and resume_here accepts that point without throwing.
TEST_F(ShellTest, ResumingStagesNameTheirResumePoint) {
  const Error failure(ErrorKind::input_past_end);
  const std::vector<std::pair<Stage, ResumePoint>> cases = {
      {Stage::close_players, ResumePoint::period_close_loop},
      {Stage::upgrade_records, ResumePoint::upgrade_loop},
      {Stage::install_files, ResumePoint::install_after_directory},
  };
  for (const auto& [stage, point] : cases) {
    // The stage is set by hand because handle_error is given only the program and the error, and
    // the same error has to lead to three different points.
    program.stage = stage;
    EXPECT_EQ(handle_error(program, failure), point);
    EXPECT_NO_THROW(resume_here(program, failure, point));
  }
  // Finishing the console belongs to ending the program, so none of the three may have done it.
  EXPECT_EQ(fake.output.finishes, 0);
}

TEST_F(ShellTest, DoneExitShowsDoneAloneAtRowOne) {
  // Puts the program's own done_exit behind /R, so it runs through the normal start-up and has the
  // banner to clear away.
  const std::vector<Switch> done = {{"/R", done_exit}};
  run({"/R"}, done);
  EXPECT_EQ(fake.row(1), "Done!");
  for (int row = 2; row <= 25; ++row)
    EXPECT_EQ(fake.row(row), "") << "row " << row;
}

}  // namespace
}  // namespace quibol
