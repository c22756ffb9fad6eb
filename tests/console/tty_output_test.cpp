// The terminal outputs over a terminal device that is only memory: what
// each refresh writes, byte for byte, as far as the bytes alone tell it. How
// a terminal shows those bytes is for the tests over a terminal emulator.
#include "console/terminal_output.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/line_editor.h"
#include "console/render.h"
#include "console/screen.h"
#include "host/signal_ending.h"
#include "support/case_table.h"
#include "support/fake_terminal_device.h"

namespace quibol {
namespace {

using case_table::PrintTo;
using namespace ecma48;

// A screen with something in colour on it, so that a full draw differs
// from an empty one.
Screen menu_screen() {
  Screen screen;
  screen.set_colour(14, 1);
  screen.clear();
  screen.print("Menu");
  screen.move_cursor(25, 75);
  screen.print("end");
  return screen;
}

// The edits a line prompt's editor reports.
EntryEdit typed(unsigned char code) {
  EntryEdit edit;
  edit.appended = code;
  return edit;
}
EntryEdit rubbed_out(std::size_t count) {
  EntryEdit edit;
  edit.rubbed_out = count;
  return edit;
}
EntryEdit entry_complete() {
  EntryEdit edit;
  edit.complete = true;
  return edit;
}

class TtyOutputTest : public ::testing::Test {
 protected:
  explicit TtyOutputTest(WindowSize size = {25, 80}) {
    auto device = std::make_unique<FakeTerminalDevice>(size);
    terminal = device.get();
    output = make_tty_output(std::move(device));
  }

  FakeTerminalDevice* terminal;  // owned by the output
  std::unique_ptr<TerminalOutput> output;
};

TEST_F(TtyOutputTest, TheFirstFrameTurnsTheTerminalsWrapOffBeforeAnyCell) {
  const Screen screen = menu_screen();
  output->present(screen);
  EXPECT_EQ(terminal->writes(), std::vector<std::string>{wrap_off + render_update(nullptr, screen)})
      << "one write for the frame";
}

TEST_F(TtyOutputTest, AnUnchangedScreenWritesNothingAndAChangeOnlyItsCells) {
  Screen screen = menu_screen();
  output->present(screen);
  terminal->take();
  output->present(screen);
  output->progress(screen);
  EXPECT_EQ(terminal->take(), "");

  const Screen before = screen;
  screen.move_cursor(12, 40);
  screen.print("!");
  output->present(screen);
  EXPECT_EQ(terminal->take(), render_update(&before, screen));
}

TEST_F(TtyOutputTest, AfterInvalidateTheNextRefreshDrawsEveryCellAgain) {
  const Screen screen = menu_screen();
  output->present(screen);
  terminal->take();
  output->invalidate();
  output->present(screen);
  EXPECT_EQ(terminal->take(), render_update(nullptr, screen)) << "the wrap is still off";
}

TEST_F(TtyOutputTest, TheBellIsOneByte) {
  output->present(menu_screen());
  terminal->take();
  output->bell();
  EXPECT_EQ(terminal->take(), "\a");
}

// The editor's screen goes out with each key; the Enter that completes the
// entry waits for whatever the program shows next.
TEST_F(TtyOutputTest, AnEntryEditIsShownAtOnceAndItsEndWithTheNextRefresh) {
  Screen screen = menu_screen();
  output->present(screen);
  terminal->take();
  const Screen before = screen;
  screen.print("a");
  output->entry_edited(screen, typed('a'));
  EXPECT_EQ(terminal->take(), render_update(&before, screen));
  output->entry_edited(screen, {});
  output->entry_edited(screen, entry_complete());
  EXPECT_EQ(terminal->take(), "");
}

// What an ending by a signal writes last, as it stands now.
std::string fresh_line_now() {
  const FreshLineBytes fresh = fresh_line_bytes();
  return std::string(fresh.bytes, fresh.size);
}

// A signal that comes while a frame goes out finds the cursor sent below
// the old screen and the new, since the terminal may show some of each;
// once the frame is out, below the new one alone.
TEST_F(TtyOutputTest, ASignalDuringAFrameEndsBelowBothScreens) {
  Screen banner;
  banner.move_cursor(11, 1);
  banner.print("QUIBOL");
  output->present(banner);
  EXPECT_EQ(fresh_line_now(), cursor_to(12, 1));

  Screen question;
  question.move_cursor(8, 1);
  question.print("Sure? [Y/N] ");
  std::string during;
  terminal->during_writes([&] { during = fresh_line_now(); });
  output->present(question);
  EXPECT_EQ(during, cursor_to(12, 1));
  EXPECT_EQ(fresh_line_now(), cursor_to(9, 1));
}

TEST_F(TtyOutputTest, FinishShowsTheCursorTurnsTheWrapBackOnAndResetsTheAttributesLast) {
  const Screen screen = menu_screen();
  output->present(screen);
  terminal->take();
  output->finish(screen);
  Screen final_screen = screen;
  final_screen.set_cursor_visible(true);
  EXPECT_EQ(terminal->take(), render_update(&screen, final_screen) + wrap_on + reset_attributes);
}

// The drawing thread makes up a progress refresh that came too soon after
// the last one, once its moment comes, with nothing more asked of the
// output.
TEST_F(TtyOutputTest, ASkippedProgressIsMadeUpByTheDrawingThread) {
  Screen screen;
  screen.move_cursor(11, 1);
  screen.print("Building Index! Please Wait... |");
  output->present(screen);
  const Screen shown = screen;
  screen.move_cursor(11, 1);
  screen.print("Upgrading Files! Please Wait... |");
  output->progress(screen);
  const Screen first_progress = screen;
  screen.move_cursor(11, 33);
  screen.print("/");
  output->progress(screen);
  const std::string drawn =
      wrap_off + render_update(nullptr, shown) + render_update(&shown, first_progress);
  const std::string made_up = render_update(&first_progress, screen);
  EXPECT_TRUE(terminal->wait_for([&](const std::string& bytes) {
    return bytes == drawn + made_up;
  })) << terminal->take();
}

// However fast the marks turn, the terminal gets at most one progress
// refresh per 40 ms. The marks turn until several refreshes have come, for
// as long as a loaded machine takes.
TEST_F(TtyOutputTest, ProgressRefreshesTheTerminalAtMostOncePerInterval) {
  using std::chrono::steady_clock;
  Screen screen;
  output->present(screen);
  terminal->take();
  std::string bytes;
  // Each refresh writes the one mark that changed; the final screen may add one.
  const auto refreshes = [&] {
    return std::count_if(bytes.begin(), bytes.end(), [](char c) { return c == '|' || c == '/'; });
  };
  const steady_clock::time_point start = steady_clock::now();
  const steady_clock::time_point deadline = start + std::chrono::seconds(10);
  for (int turn = 0; refreshes() < 5 && steady_clock::now() < deadline; ++turn) {
    screen.move_cursor(11, 10);
    screen.print(turn % 2 == 0 ? "|" : "/");
    output->progress(screen);
    bytes += terminal->take();
  }
  output->finish(screen);
  const auto elapsed = steady_clock::now() - start;
  bytes += terminal->take();
  EXPECT_GE(refreshes(), 5);
  EXPECT_LE(refreshes(), elapsed / std::chrono::milliseconds(40) + 2);
}

// The window the device tells at the start: all of the screen that fits in
// it is drawn, nothing beyond.
struct WindowCase {
  const char* what;
  WindowSize size;
  Window window;
};

const std::vector<WindowCase> window_cases = {
    {"untold", {0, 0}, {25, 80}},
    {"smaller", {20, 60}, {20, 60}},
    {"larger", {40, 120}, {25, 80}},
    {"one cell", {1, 1}, {1, 1}},
};

class TtyOutputInAWindow : public TtyOutputTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  TtyOutputInAWindow() : TtyOutputTest(GetParam().size) {}
};

TEST_P(TtyOutputInAWindow, DrawsWhatFitsTheWindow) {
  const Screen screen = menu_screen();
  output->present(screen);
  // Right of the screen's columns a wider window is cleared, row by row.
  std::string cleared;
  if (GetParam().size.columns > screen_columns) {
    cleared = reset_attributes;
    for (int row = 1; row <= GetParam().window.rows; ++row)
      cleared += "\x1b[" + std::to_string(row) + ";81H\x1b[K";
  }
  EXPECT_EQ(terminal->take(),
            wrap_off + cleared + render_update(nullptr, screen, GetParam().window));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TtyOutputInAWindow, ::testing::ValuesIn(window_cases),
                         case_table::test_name);

// A resize clears the terminal and draws the whole screen again, clipped to
// the new window; later changes stay inside it.
class TtyOutputResized : public TtyOutputTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(TtyOutputResized, RedrawsTheWholeScreenClippedToTheNewWindow) {
  Screen screen = menu_screen();
  output->present(screen);
  terminal->take();
  terminal->resize(GetParam().size);
  const std::string redraw =
      std::string(reset_attributes) + erase_all + render_update(nullptr, screen, GetParam().window);
  EXPECT_TRUE(terminal->wait_for([&](const std::string& bytes) { return bytes == redraw; }))
      << terminal->take();
  terminal->take();

  const Screen before = screen;
  screen.move_cursor(22, 70);
  screen.print("later");
  output->present(screen);
  EXPECT_EQ(terminal->take(), render_update(&before, screen, GetParam().window));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TtyOutputResized, ::testing::ValuesIn(window_cases),
                         case_table::test_name);

// After the end, what is written next starts on the row below what the
// screen leaves in view, or below the window when the screen fills it.
// An ending by a signal after the final screen puts the cursor there too;
// once the cursor is there, it stays.
struct RoomCase {
  const char* what;
  WindowSize size;
  int row;  // of the only text on the screen
  std::string bytes;
  std::string at_a_signal;
};

class LeaveRoomBelow : public ::testing::TestWithParam<RoomCase> {};

TEST_P(LeaveRoomBelow, PutsTheCursorUnderWhatIsInView) {
  auto device = std::make_unique<FakeTerminalDevice>(GetParam().size);
  FakeTerminalDevice& terminal = *device;
  const auto output = make_tty_output(std::move(device));
  Screen screen;
  screen.move_cursor(GetParam().row, 1);
  screen.print("Done!");
  output->finish(screen);
  terminal.take();
  EXPECT_EQ(fresh_line_now(), GetParam().at_a_signal);
  output->leave_room_below();
  EXPECT_EQ(terminal.take(), GetParam().bytes);
  EXPECT_EQ(fresh_line_now(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeaveRoomBelow,
    ::testing::Values(
        RoomCase{"top_row", {25, 80}, 1, cursor_to(2, 1), cursor_to(2, 1)},
        RoomCase{"last_row", {25, 80}, 25, cursor_to(25, 1) + "\r\n", cursor_to(25, 1) + "\n"},
        RoomCase{"below_a_small_window", {20, 60}, 22, cursor_to(1, 1), cursor_to(1, 1)},
        RoomCase{"last_row_of_a_small_window",
                 {20, 60},
                 20,
                 cursor_to(20, 1) + "\r\n",
                 cursor_to(20, 1) + "\n"}),
    case_table::test_name);

// Without escape sequences nothing shows until the end, except, on a dumb
// terminal where someone may be waiting to answer, each question's screen.
struct PlainCase {
  const char* what;
  OutputKind kind;
  std::string question_text;
};

class PlainOutput : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainOutput, WritesTheFinalScreenAndOnADumbTerminalTheQuestions) {
  auto device = std::make_unique<FakeTerminalDevice>(WindowSize{25, 80}, GetParam().kind);
  FakeTerminalDevice& terminal = *device;
  const auto output = make_output(std::move(device));
  Screen screen;
  screen.set_colour(14, 1);
  screen.clear();
  screen.print("Working! |");
  output->present(screen);
  output->progress(screen);
  output->bell();
  output->invalidate();
  EXPECT_EQ(terminal.take(), "");
  screen.move_cursor(3, 1);
  screen.print("Sure? [Y/N] ");
  output->question(screen);
  EXPECT_EQ(terminal.take(), GetParam().question_text);
  screen.print("Y");
  screen.move_cursor(5, 1);
  screen.print("Done!");
  output->finish(screen);
  EXPECT_EQ(terminal.take(), "Working! |\n\nSure? [Y/N] Y\n\nDone!\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainOutput,
                         ::testing::Values(PlainCase{"plain", OutputKind::plain, ""},
                                           PlainCase{"dumb_terminal", OutputKind::dumb_terminal,
                                                     "Working! |\n\nSure? [Y/N]\n"}),
                         case_table::test_name);

// A dumb terminal echoes the editor's keys as the terminal in raw mode does
// not: each character taken as its glyph, a rubbed-out one as backspace,
// blank, backspace, and Enter as a line end unless the cursor is back at the
// start of the line. A signal finds the cursor on a fresh line after a line
// end where it stands after an echo. Plain output echoes nothing.
struct EchoStep {
  const char* what;
  EntryEdit edit;
  std::string echo;
  std::string at_a_signal;
};

TEST(DumbTerminalOutput, EchoesWhatTheLinePromptsEditorDoes) {
  const std::vector<EchoStep> steps = {
      {"a letter", typed('a'), "a", "\n"},
      {"a glyph of code page 437", typed(0x84), "\u00E4", "\n"},
      {"a key without a character code", typed(0), " ", "\n"},
      {"two rubbed out", rubbed_out(2), "\b \b\b \b", "\n"},
      {"the last rubbed out", rubbed_out(1), "\b \b", ""},
      {"Enter at the start of the line", entry_complete(), "", ""},
      {"an ignored key", {}, "", ""},
      {"another letter", typed('b'), "b", "\n"},
      {"an ignored key after it", {}, "", "\n"},
      {"Enter after it", entry_complete(), "\n", ""},
  };
  for (const OutputKind kind : {OutputKind::dumb_terminal, OutputKind::plain}) {
    const bool dumb = kind == OutputKind::dumb_terminal;
    SCOPED_TRACE(dumb ? "dumb terminal" : "plain");
    auto device = std::make_unique<FakeTerminalDevice>(WindowSize{25, 80}, kind);
    FakeTerminalDevice& terminal = *device;
    const auto output = make_output(std::move(device));
    Screen screen;
    screen.print("Name? ");
    output->question(screen);
    EXPECT_EQ(terminal.take(), dumb ? "Name?\n" : "");
    for (const EchoStep& step : steps) {
      SCOPED_TRACE(step.what);
      output->entry_edited(screen, step.edit);
      EXPECT_EQ(terminal.take(), dumb ? step.echo : "");
      if (dumb) {
        EXPECT_EQ(fresh_line_now(), step.at_a_signal);
      }
    }
  }
}

// A screen that comes out after an echo starts on a line of its own.
TEST(DumbTerminalOutput, TheFinalScreenAfterAnEchoStartsOnALineOfItsOwn) {
  auto device = std::make_unique<FakeTerminalDevice>(WindowSize{25, 80}, OutputKind::dumb_terminal);
  FakeTerminalDevice& terminal = *device;
  const auto output = make_output(std::move(device));
  Screen screen;
  screen.print("Name? ");
  output->question(screen);
  screen.print("x");
  output->entry_edited(screen, typed('x'));
  output->finish(screen);
  EXPECT_EQ(terminal.take(), "Name?\nx\nName? x\n");
  EXPECT_EQ(fresh_line_now(), "");
}

}  // namespace
}  // namespace quibol
