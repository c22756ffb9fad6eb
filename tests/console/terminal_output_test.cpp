#include "console/terminal_output.h"
#include "console/render.h"
#include "host/terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "console/screen.h"
#include "support/fake_terminal_device.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

// The palette index a terminal shows for each PC colour: the ANSI order
// (PC 1 blue is ANSI 4, 4 red is 1, ...), the bright forms at 8-15.
constexpr int terminal_index[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The terminal shows the part of the screen its window has room for, and
// nothing beyond the screen; a cursor outside the window stands at its edge.
void expect_shows(const VirtualTerminal& term, const Screen& screen) {
  const TerminalSize size = term.size();
  for (int row = 1; row <= size.rows; ++row) {
    for (int column = 1; column <= size.columns; ++column) {
      const TerminalCell shown = term.cell(row, column);
      if (row > screen_rows || column > screen_columns) {
        ASSERT_EQ(shown.ch, 0u) << row << "," << column << " is outside the screen";
        continue;
      }
      const Cell& model = screen.cell(row, column);
      ASSERT_EQ(shown.ch, decode_utf8(cp437_utf8(model.ch))[0]) << row << "," << column;
      ASSERT_EQ(shown.foreground, terminal_index[foreground_of(model.attr)])
          << row << "," << column;
      ASSERT_EQ(shown.background, terminal_index[background_of(model.attr)])
          << row << "," << column;
      ASSERT_EQ(shown.blink, blinks(model.attr)) << row << "," << column;
    }
  }
  EXPECT_EQ(term.cursor_row(), std::min(screen.cursor_row(), size.rows));
  EXPECT_EQ(term.cursor_column(), std::min(screen.cursor_column(), size.columns));
  EXPECT_EQ(term.cursor_visible(), screen.cursor_visible());
}

// Every escape sequence is a cursor position, an SGR, the cursor's
// visibility or the terminal's own line wrap: no alternate screen, no other
// mode.
void expect_only_plain_sequences(const std::string& bytes) {
  static const std::regex allowed("^\x1b\\[(\\d+;\\d+H|[0-9;]*m|\\?25[hl]|\\?7[hl])");
  for (std::size_t at = bytes.find('\x1b'); at != std::string::npos;
       at = bytes.find('\x1b', at + 1)) {
    EXPECT_TRUE(std::regex_search(bytes.substr(at, 16), allowed))
        << "sequence at " << at << ": " << bytes.substr(at + 1, 12);
  }
}

// Feeds each update into a terminal and checks that it then shows the model.
// The terminal's own line wrap is off, as the terminal output has it.
class Mirror {
 public:
  explicit Mirror(TerminalSize size = {}) : term_(size) { term_.feed("\x1b[?7l"); }

  std::string show(const Screen& screen) {
    const TerminalSize size = term_.size();
    const Window window{std::min(size.rows, screen_rows), std::min(size.columns, screen_columns)};
    const std::string update = render_update(shown_ ? &*shown_ : nullptr, screen, window);
    term_.feed(update);
    shown_ = screen;
    expect_shows(term_, screen);
    expect_only_plain_sequences(update);
    return update;
  }

 private:
  VirtualTerminal term_;
  std::optional<Screen> shown_;
};

class RenderUpdateInAWindow : public ::testing::TestWithParam<TerminalSize> {};

// Every window, smaller or larger than the screen, shows what fits of it
// after each change, the changes outside it included.
TEST_P(RenderUpdateInAWindow, KeepsATerminalShowingTheModelThroughEveryKindOfChange) {
  Mirror mirror(GetParam());
  Screen screen;
  {
    SCOPED_TRACE("first draw");
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("blue clear");
    screen.set_colour(14, 1);
    screen.clear();
    screen.print("Hello");
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("every byte in every colour");
    screen.move_cursor(3, 1);
    for (int byte = 0; byte < 256; ++byte) {
      screen.set_colour(byte % 32, (byte / 32) % 16);
      screen.print(std::string(1, static_cast<char>(byte)));
    }
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("last row full, scroll waiting");
    screen.set_colour(7, 0);
    screen.move_cursor(25, 1);
    screen.print(std::string(80, '='));
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("scroll");
    screen.print("x");
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("column 80 and the next row");
    screen.move_cursor(5, 80);
    screen.print("AB");
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("every column of a row");
    screen.move_cursor(7, 1);
    for (int column = 1; column <= screen_columns; ++column)
      screen.print(std::string(1, static_cast<char>('0' + column % 10)));
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("cursor shown and moved");
    screen.set_cursor_visible(true);
    screen.move_cursor(10, 10);
    mirror.show(screen);
    screen.print("abc");
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("cursor in the bottom right corner");
    screen.move_cursor(25, 80);
    mirror.show(screen);
  }
  {
    SCOPED_TRACE("cursor hidden");
    screen.set_cursor_visible(false);
    mirror.show(screen);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, RenderUpdateInAWindow,
                         ::testing::Values(TerminalSize{25, 80}, TerminalSize{20, 60},
                                           TerminalSize{24, 79}, TerminalSize{1, 1},
                                           TerminalSize{40, 120}),
                         [](const auto& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.columns);
                         });

TEST(RenderUpdate, WritesOnlyWhatChanged) {
  Mirror mirror;
  Screen screen;
  screen.print("steady text");
  const std::string full = mirror.show(screen);
  EXPECT_GT(full.size(), 2000u) << "the first draw paints every cell";
  EXPECT_EQ(render_update(&screen, screen), "");

  screen.move_cursor(12, 40);
  screen.print("\xDB");
  const std::string one_cell = mirror.show(screen);
  EXPECT_LT(one_cell.size(), 40u);
  EXPECT_NE(one_cell.find("\xE2\x96\x88"), std::string::npos);
}

TEST(RenderUpdate, ColoursMapToTheAnsiPalette) {
  VirtualTerminal term;
  Screen screen;
  for (int colour = 0; colour < 16; ++colour) {
    screen.set_colour(colour, colour % 8);
    screen.print("x");
  }
  term.feed(render_update(nullptr, screen));
  EXPECT_EQ(term.cell(1, 2).foreground, 4) << "PC 1 blue";
  EXPECT_EQ(term.cell(1, 4).foreground, 6) << "PC 3 cyan";
  EXPECT_EQ(term.cell(1, 5).foreground, 1) << "PC 4 red";
  EXPECT_EQ(term.cell(1, 7).foreground, 3) << "PC 6 brown";
  EXPECT_EQ(term.cell(1, 15).foreground, 11) << "PC 14 yellow";
  EXPECT_EQ(term.cell(1, 16).foreground, 15) << "PC 15 white";
  EXPECT_EQ(term.cell(1, 2).background, 4);
  EXPECT_EQ(term.cell(1, 5).background, 1);
  EXPECT_FALSE(term.cell(1, 16).bold);
}

class OutputPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  std::string drain() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(OutputPipe, TtyOutputDrawsAllOnceThenOnlyChangesAndAllAgainWhenInvalidated) {
  auto output = make_tty_output(make_terminal_device(write_end()));
  VirtualTerminal term;
  Screen screen;
  screen.set_colour(14, 1);
  screen.clear();
  screen.print("Menu");

  output->present(screen);
  term.feed(drain());
  expect_shows(term, screen);

  screen.print("!");
  output->progress(screen);
  output->present(screen);
  term.feed(drain());
  expect_shows(term, screen);

  output->invalidate();
  output->progress(screen);
  const std::string redraw = drain();
  VirtualTerminal fresh;
  fresh.feed(redraw);
  expect_shows(fresh, screen);
}

TEST_F(OutputPipe, TtyOutputRingsTheBellAndFinishesWithTheCursorShown) {
  auto output = make_tty_output(make_terminal_device(write_end()));
  VirtualTerminal term;
  Screen screen;
  screen.print("Done!");
  screen.end_line();
  output->present(screen);
  output->bell();
  output->finish(screen);
  const std::string bytes = drain();
  term.feed(bytes);
  EXPECT_EQ(term.bell_count(), 1);
  EXPECT_EQ(term.row_text(1), "Done!");
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_EQ(term.cursor_row(), 2);
  EXPECT_EQ(term.cursor_column(), 1);
  expect_only_plain_sequences(bytes);
  term.feed("\x1b[5;1H" + std::string(81, 'w'));
  EXPECT_EQ(term.cell(6, 1).ch, U'w') << "and on again at the end";
}

TEST_F(OutputPipe, RestoringFromASignalShowsTheCursorAndResetsColours) {
  VirtualTerminal term;
  term.feed("\x1b[?25l\x1b[5;33;44m\x1b[?7l");
  restore_tty_output_from_signal(write_end());
  term.feed(drain() + "x");
  EXPECT_TRUE(term.cursor_visible());
  const TerminalCell x = term.cell(1, 1);
  EXPECT_EQ(x.foreground, -1);
  EXPECT_EQ(x.background, -1);
  EXPECT_FALSE(x.blink);
  term.feed("\x1b[5;1H" + std::string(81, 'w'));
  EXPECT_EQ(term.cell(6, 1).ch, U'w') << "the terminal wraps lines again";
}

// A progress refresh that comes too soon after the last one is not lost: it
// reaches the terminal once its interval is over, with nothing more asked of
// the output, as when the program then blocks on a slow file.
TEST_F(OutputPipe, ASkippedProgressReachesTheTerminalWithoutAnotherCall) {
  auto output = make_tty_output(make_terminal_device(write_end()));
  VirtualTerminal term;
  Screen screen;
  screen.move_cursor(11, 1);
  screen.print("Building Index! Please Wait... |");
  output->present(screen);
  screen.move_cursor(11, 1);
  screen.print("Upgrading Files! Please Wait... |");
  output->progress(screen);
  screen.move_cursor(11, 33);
  screen.print("/");
  output->progress(screen);

  const auto deadline = std::chrono::steady_clock::now() + default_timeout;
  while (term.row_text(11) != "Upgrading Files! Please Wait... /" &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd readable{read_end(), POLLIN, 0};
    poll(&readable, 1, 100);
    term.feed(drain());
  }
  expect_shows(term, screen);
}

struct KindCase {
  bool terminal;
  std::optional<std::string> term;
  OutputKind kind;
};

// On a window wider than the screen, the first frame and the final one
// leave nothing of what stood there before: the shell's last lines right of
// column 80 are gone too.
TEST(TtyOutputOnAWideWindow, LeavesNothingOfWhatStoodRightOfTheScreen) {
  const TerminalSize size{30, 100};
  VirtualTerminal term(size);
  for (int row = 1; row <= size.rows; ++row)
    term.feed("\x1b[" + std::to_string(row) + ";1H" + std::string(size.columns, '$'));
  auto device = std::make_unique<FakeTerminalDevice>(WindowSize{size.rows, size.columns});
  FakeTerminalDevice& written = *device;
  const auto output = make_tty_output(std::move(device));
  Screen screen;
  screen.print("Done!");
  output->present(screen);
  output->finish(screen);
  term.feed(written.take());
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = screen_columns + 1; column <= size.columns; ++column)
      ASSERT_EQ(term.cell(row, column).ch, 0u) << row << "," << column;
  }
  EXPECT_EQ(term.row_text(1), "Done!");
}

TEST(OutputKindOf, ATerminalTakesEscapeSequencesUnlessItsTermIsDumbOrMissing) {
  const std::vector<KindCase> cases = {
      {true, "xterm-256color", OutputKind::screen},    {true, "linux", OutputKind::screen},
      {true, "dumb", OutputKind::dumb_terminal},       {true, "", OutputKind::dumb_terminal},
      {true, std::nullopt, OutputKind::dumb_terminal}, {false, "xterm-256color", OutputKind::plain},
      {false, std::nullopt, OutputKind::plain},
  };
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const char* inherited = std::getenv("TERM");
  const std::optional<std::string> saved =
      inherited ? std::optional<std::string>(inherited) : std::nullopt;
  for (const KindCase& c : cases) {
    if (c.term) {
      setenv("TERM", c.term->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    EXPECT_EQ(make_terminal_device(c.terminal ? slave : pipe_ends[1])->kind(), c.kind)
        << c.terminal << " " << c.term.value_or("(unset)");
  }
  if (saved) {
    setenv("TERM", saved->c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  for (int fd : {master, slave, pipe_ends[0], pipe_ends[1]})
    close(fd);
}

}  // namespace
}  // namespace quibol
