// The built quibol-cmd, as QUIBOL starts it for /U.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/file_system.h"
#include "support/case_table.h"
#include "support/crlf.h"
#include "support/piped_run.h"
#include "support/temp_tree.h"

namespace quibol {
namespace {

using case_table::PrintTo;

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

// The guard decides alone whether the command after it runs; a guard that
// does not hold is no failure.
struct GuardCase {
  const char* what;
  const char* command;
  bool deletes;
};

class GuardTest : public QuibolCmdTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, RunsTheCommandOnlyWhenTheGuardHolds) {
  tree.write("WILDCAT/QUIBOL/quibol.idx", "17\r\n");
  tree.write("WILDCAT/QUIBOL/17.DAT", "17\r\n");
  const PipedRun result = run(GetParam().command);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(tree.exists("WILDCAT/QUIBOL/17.DAT"), !GetParam().deletes);
  EXPECT_TRUE(tree.exists("WILDCAT/QUIBOL/quibol.idx"));
}

INSTANTIATE_TEST_SUITE_P(
    Guards, GuardTest,
    ::testing::Values(
        GuardCase{"exists",
                  "IF EXIST C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX DEL C:\\WILDCAT\\QUIBOL\\17.DAT", true},
        GuardCase{"missing",
                  "IF EXIST C:\\WILDCAT\\QUIBOL\\NONE.IDX DEL C:\\WILDCAT\\QUIBOL\\17.DAT", false},
        GuardCase{"not_exists_missing",
                  "IF NOT EXIST C:\\WILDCAT\\QUIBOL\\NONE.IDX ERASE C:\\WILDCAT\\QUIBOL\\17.DAT",
                  true},
        GuardCase{"not_exists_present",
                  "if not exist c:\\wildcat\\quibol\\quibol.idx del c:\\wildcat\\quibol\\17.dat",
                  false},
        GuardCase{"directory_is_no_file",
                  "IF EXIST C:\\WILDCAT\\QUIBOL DEL C:\\WILDCAT\\QUIBOL\\17.DAT", false}),
    case_table::test_name);

// A data directory with a blank in it, as QUIBOL quotes its paths there.
struct QuotedCase {
  const char* what;
  std::string command;
  bool done;
  std::string gone;  // the file the command removes, if any
  std::string made;  // the file it makes, if any
};

class QuotedTest : public QuibolCmdTest, public ::testing::WithParamInterface<QuotedCase> {};

TEST_P(QuotedTest, TakesTheQuotedPathAsOneName) {
  tree.write("My BBS/QUIBOL/QUIBOL.IDX", "17\r\n");
  tree.write("My BBS/QUIBOL/OLD LIST.TXT", "17\r\n");
  auto expected = tree.snapshot();
  expected.erase(GetParam().gone);
  const PipedRun result = run(GetParam().command);
  EXPECT_EQ(result.status == 0, GetParam().done) << result.err;
  EXPECT_EQ(result.err.empty(), GetParam().done) << result.err;
  auto after = tree.snapshot();
  if (!GetParam().made.empty()) {
    EXPECT_EQ(after.erase(GetParam().made), 1u) << "no " << GetParam().made;
  }
  EXPECT_EQ(after, expected);
}

const std::string data = "\"C:\\My BBS\\QUIBOL";

INSTANTIATE_TEST_SUITE_P(
    Paths, QuotedTest,
    ::testing::Values(
        QuotedCase{"a_blank_in_the_directory",
                   "IF EXIST " + data + "\\QUIBOL.IDX\" DEL " + data + "\\QUIBOL.IDX\"", true,
                   "My BBS/QUIBOL/QUIBOL.IDX", ""},
        QuotedCase{"a_blank_in_the_file_name", "DEL " + data + "\\OLD LIST.TXT\"", true,
                   "My BBS/QUIBOL/OLD LIST.TXT", ""},
        QuotedCase{"a_listing_into_a_quoted_file",
                   "DIR " + data + "\" > " + data + "\\QUIBOL.TMP\"", true, "",
                   "My BBS/QUIBOL/QUIBOL.TMP"},
        QuotedCase{"a_greater_than_sign_inside_quotes",
                   "DIR " + data + " > C:\\My BBS\\QUIBOL\\QUIBOL.TMP\"", false, "", ""}),
    case_table::test_name);

TEST_F(QuibolCmdTest, ListsAQuotedDirectoryUnderItsNameWithoutQuotes) {
  tree.write("My BBS/QUIBOL/17.DAT", "17\r\n");
  const PipedRun result = run("DIR \"C:\\My BBS\\QUIBOL\"");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\r\n Directory of C:\\MY BBS\\QUIBOL\r\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\r\n17       DAT             4 "), std::string::npos) << result.out;
}

// The data directory C:\GÄSTE\, its Ä byte 0x8E of code page 437 as
// QUIBOL.CFG holds it, reaches the interpreter as QUIBOL hands it over: on
// Windows through the UTF-16 command line, whatever the ANSI code page.
TEST_F(QuibolCmdTest, ListsADirectoryWhoseNameHoldsALetterBeyondAscii) {
  make_host_file_system()->make_directory(tree.host("G\x8ESTE"));
  const PipedRun result = run("DIR C:\\G\x8ESTE");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\r\n Directory of C:\\G\x8ESTE\r\n"), std::string::npos) << result.out;
}

TEST_F(QuibolCmdTest, RefusesWhatItDoesNotKnowWithoutAShell) {
  tree.write("WILDCAT/QUIBOL/17.DAT", "17\r\n");
  const auto before = tree.snapshot();
  const PipedRun result = run("echo x > made-by-a-shell; DEL C:\\WILDCAT\\QUIBOL\\17.DAT");
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("quibol-cmd: "), std::string::npos) << result.err;
  EXPECT_EQ(tree.snapshot(), before);
}

// A first argument that begins with "--" is an option, as host programs
// have them: --help and --version on standard output with status 0, an
// unknown option refused with the usage and 2; "/?" alone is the help, as a
// DOS program takes it. Everything else is a command line as QUIBOL hands
// it, refused with 1 when it is not one.
struct OptionCase {
  std::vector<std::string> arguments;
  int status;
  std::string out_starts;  // empty: nothing on standard output
  std::string err_starts;  // empty: nothing on standard error
};
void PrintTo(const OptionCase& option, std::ostream* out) {
  *out << ::testing::PrintToString(option.arguments);
}

class OptionTest : public QuibolCmdTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, AFirstArgumentWithTwoDashesIsAnOption) {
  tree.write("WILDCAT/QUIBOL/17.DAT", "17\r\n");
  std::vector<std::string> argv = {QUIBOL_CMD_BINARY};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const PipedRun result = run_piped(argv, tree.host(), {{"QUIBOL_DRIVE_C", tree.host()}});
  EXPECT_EQ(result.status, GetParam().status) << result.err;
  if (GetParam().out_starts.empty()) {
    EXPECT_EQ(result.out, "");
  } else {
    EXPECT_EQ(result.out.rfind(GetParam().out_starts, 0), 0u) << result.out;
  }
  if (GetParam().err_starts.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err.rfind(GetParam().err_starts, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
  EXPECT_TRUE(tree.exists("WILDCAT/QUIBOL/17.DAT"));
}

// /? tells what --help tells, and the help says how quibol finds the
// interpreter on this host.
TEST(QuibolCmdHelp, TellsHowQuibolFindsTheInterpreter) {
  const PipedRun help = run_piped({QUIBOL_CMD_BINARY, "--help"});
  const PipedRun dos = run_piped({QUIBOL_CMD_BINARY, "/?"});
  EXPECT_EQ(dos.status, 0);
  EXPECT_EQ(dos.out, help.out);
  EXPECT_EQ(dos.err, "");
#ifdef _WIN32
  const char* const found = "\nnames, or else quibol-cmd.exe beside quibol.exe.\n";
#else
  const char* const found = "\nnames, or else the one COMSPEC names.\n";
#endif
  EXPECT_NE(help.out.find("the program QUIBOL_COMSPEC" + std::string(found)), std::string::npos)
      << help.out;
}

const char* const unknown_option = "quibol-cmd: unknown option ";

INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    ::testing::Values(
        OptionCase{{"--help"}, 0, "Usage: quibol-cmd /C <command>\n", ""},
        OptionCase{{"--version"}, 0, "quibol-cmd " QUIBOL_VERSION "\n", ""},
        OptionCase{{"--x"}, 2, "", std::string(unknown_option) + "--x (Usage: quibol-cmd /C"},
        OptionCase{{"--x", "/C", "DEL C:\\WILDCAT\\QUIBOL\\17.DAT"},
                   2,
                   "",
                   std::string(unknown_option) + "--x"},
        OptionCase{{"--", "/C", "DIR C:\\WILDCAT\\QUIBOL"}, 0, "\r\n Volume in drive C", ""},
        OptionCase{{"/C", "--help"}, 1, "", "quibol-cmd: "},
        OptionCase{{"-x"}, 1, "", "quibol-cmd: Usage: quibol-cmd /C <command>"},
        OptionCase{{"/?"}, 0, "Usage: quibol-cmd /C <command>\n", ""},
        OptionCase{{"/?", "DEL C:\\WILDCAT\\QUIBOL\\17.DAT"}, 1, "", "quibol-cmd: Usage: "},
        OptionCase{{"/C", "/?"}, 1, "", "quibol-cmd: Bad command or file name - /?"},
        OptionCase{{"/C --version"}, 1, "", "quibol-cmd: "}));

}  // namespace
}  // namespace quibol
