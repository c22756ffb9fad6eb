// quibol-view --to as a script or an event batch runs it, on any host: the
// bytes of every format, where they go, the readers of the board formats,
// and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/piped_run.h"
#include "view/board_readers.h"
#include "view/closed_bulletins.h"
#include "view/display_files.h"
#include "view/drawn_files.h"

namespace quibol {
namespace {

const std::vector<std::string> formats = {"ans", "ans-utf8", "ctrl-a", "pipe",
                                          "txt", "txt-utf8", "html"};

struct Sample {
  std::string what;
  std::string content;
};

std::vector<Sample> samples() {
  std::vector<Sample> all = {{"winner bulletin", closed_winner_bulletin()},
                             {"no-winner bulletin", closed_no_winner_bulletin()}};
  for (const DrawnFile& drawn : drawn_files())
    all.push_back({drawn.what, drawn.content});
  return all;
}

// The SAUCE record's date, the one byte of the output that depends on the
// day of the run, blanked.
std::string without_sauce_date(std::string bytes) {
  if (bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 5, "SAUCE") == 0)
    bytes.replace(bytes.size() - 128 + 82, 8, 8, '-');
  return bytes;
}

const CallerNames names{"Ann", "Bob Smith"};

class ViewFormats : public DisplayFiles {
 protected:
  PipedRun convert(const std::string& format, const std::vector<std::string>& more,
                   const std::string& stdin_bytes = {}) {
    std::vector<std::string> argv = {viewer,      "--first", "Ann", "--sysop",
                                     "Bob Smith", "--to",    format};
    argv.insert(argv.end(), more.begin(), more.end());
    return run_piped(argv, {}, {}, stdin_bytes);
  }
};

TEST_F(ViewFormats, WriteTheSameBytesToStandardOutputToAFileAndFromStandardInput) {
  for (const Sample& sample : samples()) {
    const std::string path = file("IN.BUL", sample.content);
    for (const std::string& format : formats) {
      SCOPED_TRACE(sample.what + " as " + format);
      const PipedRun out = convert(format, {path});
      ASSERT_EQ(out.status, 0) << out.err;
      EXPECT_EQ(out.err, "");
      EXPECT_FALSE(out.out.empty());

      const std::string output = dir_.host("OUT");
      const PipedRun to_file = convert(format, {"--output", output, path});
      ASSERT_EQ(to_file.status, 0) << to_file.err;
      EXPECT_EQ(to_file.out, "");
      EXPECT_EQ(without_sauce_date(dir_.read("OUT")), without_sauce_date(out.out));
      EXPECT_EQ(dir_.names(), (std::vector<std::string>{"IN.BUL", "OUT"}));

      const PipedRun piped = convert(format, {"-"}, sample.content);
      ASSERT_EQ(piped.status, 0) << piped.err;
      EXPECT_EQ(without_sauce_date(piped.out), without_sauce_date(out.out));
    }
  }
}

// The UTF-8 text is what quibol-view writes to a pipe without --to.
TEST_F(ViewFormats, TxtUtf8IsThePlainText) {
  for (const Sample& sample : samples()) {
    const std::string path = file("IN.BUL", sample.content);
    const PipedRun plain = run_piped({viewer, "--first", "Ann", "--sysop", "Bob Smith", path});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(convert("txt-utf8", {path}).out, plain.out) << sample.what;
  }
}

// The terminal view's cells as a board that shows the code page 437
// formats has them: a blank in each cell of a byte the caller's terminal
// acts on instead of showing its glyph.
Screen as_a_board_shows_it(Screen screen) {
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& cell = screen.cell(row, column);
      if (!is_acted_on(cell.ch))
        continue;
      screen.move_cursor(row, column);
      screen.set_colour(foreground_of(cell.attr) + (blinks(cell.attr) ? 16 : 0),
                        background_of(cell.attr));
      screen.print(" ");
    }
  }
  return screen;
}

void expect_same_cells(const Screen& read, const Screen& expected) {
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& got = read.cell(row, column);
      const Cell& want = expected.cell(row, column);
      EXPECT_EQ(got.ch, want.ch) << "row " << row << " column " << column;
      EXPECT_EQ(got.attr, want.attr) << "row " << row << " column " << column;
      if (got != want)
        return;
    }
  }
}

// The Ctrl-A and the pipe codes, read back by readers written from those
// formats' documentation, show the cells of the terminal view.
TEST_F(ViewFormats, CtrlAAndPipeCodesReadBackAsTheTerminalViewsCells) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.what);
    const std::string path = file("IN.BUL", sample.content);
    const Screen expected = as_a_board_shows_it(terminal_view(sample.content, names));
    {
      SCOPED_TRACE("ctrl-a");
      expect_same_cells(read_ctrl_a(convert("ctrl-a", {path}).out, names), expected);
    }
    {
      SCOPED_TRACE("pipe");
      expect_same_cells(read_pipe(convert("pipe", {path}).out), expected);
    }
  }
}

TEST_F(ViewFormats, RefuseAnUnknownFormatWithTheirList) {
  const PipedRun run = run_piped({viewer, "--to", "gif", file("A.BUL", "x\r\n")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("quibol-view: unknown format \"gif\" (one of ans, ans-utf8, ctrl-a, "
                          "pipe, txt, txt-utf8, html) (Usage: quibol-view ",
                          0),
            0u)
      << run.err;
}

// A failure is one line of reason and status 1, and leaves no output file,
// nor half of one: the old one stays as it was.
TEST_F(ViewFormats, FailWithOneLineAndLeaveNoHalfWrittenFile) {
  const std::string bulletin = file("QUIBOL.BUL", closed_winner_bulletin());
  dir_.write("OLD.HTM", "the old page");
  dir_.make_directory("A DIRECTORY");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string named;  // what the reason names
  } cases[] = {
      {"a display file that is not there",
       {"--output", dir_.host("OLD.HTM"), dir_.host("MISSING.BUL")},
       dir_.host("MISSING.BUL")},
      {"a display file that is a directory",
       {"--output", dir_.host("OLD.HTM"), dir_.host()},
       dir_.host()},
      {"an output in a directory that is not there",
       {"--output", dir_.host("NOWHERE/Q.HTM"), bulletin},
       dir_.host("NOWHERE/Q.HTM")},
      {"an output that is a directory",
       {"--output", dir_.host("A DIRECTORY"), bulletin},
       dir_.host("A DIRECTORY")},
  };
  const auto before = dir_.snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PipedRun run = convert("html", c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("quibol-view: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(dir_.snapshot(), before);
  }
}

TEST_F(ViewFormats, ReplaceAnOldOutputWhole) {
  const std::string bulletin = file("QUIBOL.BUL", "short\r\n");
  dir_.write("QUIBOL.TXT", std::string(100000, 'x'));
  const PipedRun run = convert("txt", {"--output", dir_.host("QUIBOL.TXT"), bulletin});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir_.read("QUIBOL.TXT"), "short\r\n");
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"QUIBOL.BUL", "QUIBOL.TXT"}));
}

}  // namespace
}  // namespace quibol
