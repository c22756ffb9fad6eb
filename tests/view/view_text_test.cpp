// quibol-view as a sysop runs it into a pipe, on any host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_system.h"
#include "support/piped_run.h"
#include "view/bulletins.h"
#include "view/display_files.h"

namespace quibol {
namespace {

using ViewAsText = DisplayFiles;

TEST_F(ViewAsText, WinnerBulletinComesOutAsItsRows) {
  const PipedRun run = run_piped({viewer, file("QUIBOL.BUL", winner_bulletin())});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string b14(14, ' ');
  const std::string b13(13, ' ');
  EXPECT_EQ(run.out,
            "----==<=== QUIBOL Winner Of The Week Ending 12-22-2026 ===>==---\n"
            "\n" +
                std::string(21, ' ') + "Time Won 30\n\n" + b14 +
                "The Winner is Ray Castellano with a Score of 18\n\n" + b14 +
                "Times 1 Number was Matched ....... 9\n" + b14 +
                "Times 2 Numbers were Matched ..... 6\n" + b14 +
                "Times 3 Numbers were Matched ..... 2\n" + b14 +
                "Times 4 Numbers were Matched ..... 1\n" + b14 +
                "Times 5 Numbers were Matched ..... 0\n" + b14 +
                "Times 6 Numbers were Matched ..... 0\n\n" + b14 + "Times Played " +
                std::string(21, '.') + " 31\n" + b14 + "Times Lost " + std::string(23, '.') +
                " 13\n\n" + b13 + "^Dollars Spent " + std::string(18, '.') + " 31\n" + b13 +
                "^Dollars Won " + std::string(20, '.') + " 141\n\n" + b13 +
                "^ = Money that might have been Lost or Won.\n\n\n");
}

TEST_F(ViewAsText, NoWinnerBulletinShowsBlocksAndNames) {
  const PipedRun run = run_piped(
      {viewer, "--first", "Ann", "--sysop", "Walt", file("QUIBOL.BUL", no_winner_bulletin())});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string art = "\u2580\u2580\u2580\u2580 \u2580\u2580\u2580\u2580";
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), std::string(16, ' ') + art + "\n");
  const std::string no_winner = std::string(28, ' ') + "    NO WINNER!";
  EXPECT_NE(run.out.find("\n" + no_winner + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nAnn, Walt has set QUIBOL to allow you to win 30\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find('@'), std::string::npos) << run.out;
}

TEST_F(ViewAsText, DoesNotWaitAtPause) {
  const PipedRun run = run_piped({viewer, file("P.BUL", "one\r\n@PAUSE@\r\ntwo\r\n")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "one\n\ntwo\n");
}

// A host name and a caller's name with letters beyond ASCII: on Windows
// they come from the UTF-16 command line, the file's name as the host's
// file system takes it (code page 437 there) and the caller's in the
// screen's code page 437.
TEST_F(ViewAsText, TakesArgumentsWithLettersBeyondAscii) {
  const std::string path = dir_.host("G\x8ESTE.BUL");
  const std::string bytes = "Hallo @FIRST@\r\n";
  make_host_file_system()->open(path, OpenHow::write)->write(bytes.data(), bytes.size());
  const PipedRun run = run_piped({viewer, "--first", "J\x81rgen", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Hallo J\u00FCrgen\n");
}

TEST_F(ViewAsText, FailsWithOneLineForAFileItCannotRead) {
  const std::vector<std::vector<std::string>> command_lines = {
      {viewer, dir_.host("MISSING.BUL")},
      {viewer, dir_.host()},
  };
  for (const auto& argv : command_lines) {
    const PipedRun run = run_piped(argv);
    EXPECT_NE(run.status, 0) << argv[1];
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty()) << argv[1];
    EXPECT_EQ(run.err.rfind("quibol-view: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(argv[1]), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST_F(ViewAsText, FailsWithOneLineForAWrongCommandLine) {
  const std::vector<std::vector<std::string>> command_lines = {
      {viewer},
      {viewer, "a.bul", "b.bul"},
      {viewer, "--first"},
      {viewer, "--what", "a.bul"},
  };
  for (const auto& argv : command_lines) {
    const PipedRun run = run_piped(argv);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("quibol-view: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

// /? asks for the help as it does of a DOS program, on either host; the
// help tells what the viewer does at a pause, where the screen does not.
TEST_F(ViewAsText, HelpShowsTheUsage) {
  const PipedRun help = run_piped({viewer, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: quibol-view", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("a key at each @PAUSE@"), std::string::npos) << help.out;
  const PipedRun dos = run_piped({viewer, "/?"});
  EXPECT_EQ(dos.status, 0);
  EXPECT_EQ(dos.out, help.out);
  EXPECT_EQ(dos.err, "");
}

// The host's command-line conventions: --help and --version on standard
// output with status 0, an unknown option refused with the usage and 2.
struct ConventionCase {
  std::vector<std::string> arguments;
  int status;
  std::string out_holds;  // empty: nothing on standard output
  std::string err_holds;  // empty: nothing on standard error
};

TEST(ViewCommandLine, FollowsTheHostsConventions) {
  const std::vector<ConventionCase> cases = {
      {{"--help"}, 0, "  --version ", ""},
      {{"--version"}, 0, "quibol-view " QUIBOL_VERSION "\n", ""},
      {{"--version", "QUIBOL.BUL"}, 0, "quibol-view " QUIBOL_VERSION "\n", ""},
      {{"/?", "QUIBOL.BUL"}, 0, "  --version ", ""},
      {{"--x"}, 2, "", "quibol-view: unknown option --x (Usage: quibol-view "},
      {{"--x", "QUIBOL.BUL"}, 2, "", "quibol-view: unknown option --x (Usage: quibol-view "},
  };
  for (const ConventionCase& c : cases) {
    std::vector<std::string> argv = {viewer};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const PipedRun run = run_piped(argv);
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, c.status) << what;
    if (c.out_holds.empty()) {
      EXPECT_EQ(run.out, "") << what;
    } else {
      EXPECT_NE(run.out.find(c.out_holds), std::string::npos) << what << "\n" << run.out;
    }
    if (c.err_holds.empty()) {
      EXPECT_EQ(run.err, "") << what;
    } else {
      EXPECT_EQ(run.err.rfind(c.err_holds, 0), 0u) << what << "\n" << run.err;
    }
  }
}

}  // namespace
}  // namespace quibol
