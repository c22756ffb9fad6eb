#include "console/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "console/line_editor.h"
#include "support/fake_console.h"
#include "support/raised.h"

namespace quibol {
namespace {

std::string repeat(char c, std::size_t count) {
  return std::string(count, c);
}

struct HotKeyCase {
  std::string keys;
  std::string accepted;
  std::string answer;
};

TEST(ReadHotKey, AnswersWithTheFirstAcceptedLetterUpperCased) {
  const std::vector<HotKeyCase> cases = {
      {"y", "YN", "Y"},
      {"Y", "YN", "Y"},
      {"n", "YN", "N"},
      {"x\r\x1bOP\x1b[A\x1b[D\x1bOB\x1b[11~ y", "YN", "Y"},
      {"\x7f\x1b\x1b[5~m", "WM", "M"},
      // Byte 0 is no answer even when it is accepted.
      {std::string("\0w", 2), std::string("\0W", 2), "W"},
      {"\x84", "\x8E", "\x8E"},
  };
  for (const HotKeyCase& c : cases) {
    FakeConsole fake(c.keys);
    EXPECT_EQ(fake.console.read_hot_key(c.accepted), c.answer) << c.keys;
    EXPECT_EQ(fake.keys.remaining(), 0u) << c.keys;
  }
}

TEST(ReadHotKey, ShowsNothingAndLeavesLaterKeysWaiting) {
  FakeConsole fake("xyn");
  fake.console.print_text("Sure? [Y/N] ");
  const Screen before = fake.console.screen();
  EXPECT_EQ(fake.console.read_hot_key("YN"), "Y");
  EXPECT_EQ(row_text(fake.console.screen(), 1), row_text(before, 1));
  EXPECT_EQ(fake.console.screen().cursor_column(), before.cursor_column());
  EXPECT_FALSE(fake.console.screen().cursor_visible());
  EXPECT_GE(fake.output.presents, 1) << "the question is shown before the wait";
  EXPECT_EQ(trimmed_row(fake.output.last_screen, 1), "Sure? [Y/N]");
  EXPECT_EQ(fake.console.read_hot_key("YN"), "N");
}

TEST(ReadHotKey, EndOfInputIsTheDeviceError) {
  FakeConsole fake("xq");
  EXPECT_EQ(kind_raised([&] { fake.console.read_hot_key("YN"); }), ErrorKind::device)
      << "answered without a key";
}

struct AnswerCase {
  std::string keys;
  std::string answer;
};

TEST(ReadLineAnswer, AnswerIsTheFirstFieldOfTheEntry) {
  const std::vector<AnswerCase> cases = {
      {"\r", ""},
      {"  30\r", "30"},
      {"30, 40\r", "30"},
      {"\"a,b\"\r", "a,b"},
      {"30  \r", "30  "},
      {"ab\"cd\r", "ab\"cd"},
      {"\t 7\r", "7"},
      {"   \r", ""},
      {"\"open\r", "open"},
      {"\"a\" b,c\r", "a"},
      {" x y ,z\r", "x y "},
      {",5\r", ""},
      // Editing before Enter.
      {"\x7f\x7f"
       "12\x7f"
       "3\r",
       "13"},
      {"12\b3\r", "13"},
      {"12\x1b[D3\r", "13"},
      {"12\x1bOD3\r", "13"},
      {"abc\x1bxy\r", "xy"},
      {"1\n", "1"},
      {"a\x1bOPb\r", std::string("a\0b", 3)},
  };
  for (const AnswerCase& c : cases) {
    FakeConsole fake(c.keys);
    EXPECT_EQ(fake.console.read_line_answer("Q"), c.answer) << c.keys;
  }
}

TEST(LineEditor, FirstFieldSkipsLeadingLineFeeds) {
  EXPECT_EQ(first_field("\n\n\t 42,1"), "42");
  EXPECT_EQ(first_field("\n\t "), "");
}

TEST(ReadLineAnswer, PromptQuestionMarkEntryAndLineEnd) {
  FakeConsole fake("ab\r");
  fake.console.set_colour(14, 0);
  fake.console.move_cursor(5, 1);
  EXPECT_EQ(fake.console.read_line_answer("Days"), "ab");
  EXPECT_EQ(fake.row(5), "Days? ab");
  EXPECT_EQ(fake.console.screen().cell(5, 7), (Cell{'a', 0x0E}));
  EXPECT_EQ(fake.console.screen().cursor_row(), 6);
  EXPECT_EQ(fake.console.screen().cursor_column(), 1);
  EXPECT_FALSE(fake.console.screen().cursor_visible());
  // The last screen shown before a key was read: the entry so far, and the
  // cursor visible after it.
  EXPECT_EQ(trimmed_row(fake.output.last_screen, 5), "Days? ab");
  EXPECT_TRUE(fake.output.last_screen.cursor_visible());
  EXPECT_EQ(fake.output.last_screen.cursor_column(), 9);
  EXPECT_EQ(fake.output.presents, 3);
}

TEST(ReadLineAnswer, EntryStopsAt255CharactersButStillEdits) {
  FakeConsole fake(repeat('a', 260) +
                   "\x7f"
                   "bc\r");
  EXPECT_EQ(fake.console.read_line_answer("N"), repeat('a', 254) + "b");
  // "N? " and 255 characters fill three rows and 18 cells of the fourth.
  EXPECT_EQ(fake.row(4), repeat('a', 17) + "b");

  FakeConsole cleared(repeat('a', 300) + "\x1b\r");
  EXPECT_EQ(cleared.console.read_line_answer("N"), "");
  for (int row = 1; row <= 4; ++row)
    EXPECT_EQ(cleared.row(row), row == 1 ? "N?" : "") << row;
}

TEST(ReadLineAnswer, EscapeBlanksTheWholeEntry) {
  FakeConsole fake("abc\x1b\r");
  EXPECT_EQ(fake.console.read_line_answer("Q"), "");
  EXPECT_EQ(row_text(fake.console.screen(), 1).substr(0, 6), "Q?    ");
  EXPECT_EQ(fake.console.screen().cursor_row(), 2);
}

TEST(ReadLineAnswer, BackspaceOnAnEmptyEntryChangesNothing) {
  FakeConsole fake("\x7f\b\x1b[D\r");
  fake.console.print_text("xy");
  EXPECT_EQ(fake.console.read_line_answer("Q"), "");
  EXPECT_EQ(fake.row(1), "xyQ?");
}

TEST(ReadLineAnswer, RubbingOutStepsBackOverTheStartOfARow) {
  // The prompt ends in column 79: the entry begins in column 80.
  FakeConsole fake(
      "ab\x7f\x7f"
      "c\r");
  EXPECT_EQ(fake.console.read_line_answer(repeat('p', 77)), "c");
  EXPECT_EQ(fake.console.screen().cell(1, 80).ch, 'c');
  EXPECT_EQ(fake.row(2), "");
}

TEST(ReadLineAnswer, RubbingOutOnTheBottomRowFollowsTheScroll) {
  FakeConsole fake(
      "ab\x7f\x7f"
      "c\r");
  fake.console.move_cursor(25, 1);
  EXPECT_EQ(fake.console.read_line_answer(repeat('p', 77)), "c");
  // "b" scrolled the prompt up; the line end scrolled once more.
  EXPECT_EQ(fake.row(23), repeat('p', 77) + "? c");
  EXPECT_EQ(fake.row(24), "");
  EXPECT_EQ(fake.row(25), "");
}

TEST(ReadLineAnswer, EndOfInputHidesTheCursorAndRaisesTheDeviceError) {
  FakeConsole fake("12");
  EXPECT_EQ(kind_raised([&] { fake.console.read_line_answer("Q"); }), ErrorKind::device)
      << "an answer without Enter";
  EXPECT_FALSE(fake.console.screen().cursor_visible());
}

struct PauseCase {
  double seconds;
  std::vector<std::uint64_t> waits;
};

TEST(PauseSeconds, WaitsTheSecondsInTimerTicksHalvesToEven) {
  const std::vector<PauseCase> cases = {
      {2, {36}},
      {1, {18}},
      {0, {}},
      {0.02, {}},
      {0.5, {9}},
      {86400, {1573040}},
      // 149147.5 and 447442.5 ticks.
      {8192, {149148}},
      {24576, {447442}},
  };
  for (const PauseCase& c : cases) {
    FakeConsole fake;
    fake.console.pause_seconds(c.seconds);
    EXPECT_EQ(fake.clock.waits(), c.waits) << c.seconds;
    EXPECT_EQ(fake.output.presents, c.waits.empty() ? 0 : 1) << c.seconds;
  }
}

TEST(PauseSeconds, OutsideZeroTo86400IsIllegal) {
  for (double seconds : {-1.0, -0.01, 86400.5, 1e9}) {
    FakeConsole fake;
    EXPECT_EQ(kind_raised([&] { fake.console.pause_seconds(seconds); }),
              ErrorKind::illegal_argument)
        << seconds << " accepted";
    EXPECT_TRUE(fake.clock.waits().empty());
  }
}

TEST(PauseSeconds, KeysTypedDuringThePauseAnswerTheNextQuestion) {
  FakeConsole fake("y");
  fake.console.pause_seconds(2);
  EXPECT_EQ(fake.keys.remaining(), 1u);
  EXPECT_EQ(fake.console.read_hot_key("YN"), "Y");
}

TEST(Beep, RingsOnceThenWaitsEightTicks) {
  FakeConsole fake;
  fake.console.print_text("x");
  fake.console.beep();
  EXPECT_EQ(fake.output.bells, 1);
  EXPECT_EQ(fake.clock.waits(), (std::vector<std::uint64_t>{8}));
  EXPECT_EQ(fake.output.presents, 1);
  EXPECT_EQ(fake.row(1), "x") << "nothing printed";
}

TEST(ShowMark, PrintsTheMarkThenEndsTheLine) {
  FakeConsole fake;
  fake.console.set_colour(14, 0);
  fake.console.show_mark(11, 5, "|");
  fake.console.show_mark(11, 5, "\xDB");
  EXPECT_EQ(fake.console.screen().cell(11, 5), (Cell{0xDB, 0x0E}));
  EXPECT_EQ(fake.console.screen().cursor_row(), 12);
  EXPECT_EQ(fake.console.screen().cursor_column(), 1);
  EXPECT_EQ(fake.output.progresses, 2);
}

// An output that shows nothing else while the program runs (a dumb
// terminal) shows the questions: each is handed over once, with its prompt,
// before the first key is read; nothing else is a question.
struct QuestionCase {
  const char* what;
  std::string keys;
  void (*act)(Console&);
  std::string question_row;  // row 1 of the question's screen; empty: no question
};

TEST(Console, OnlyAQuestionWaitingForItsAnswerIsShownAsAQuestion) {
  const std::vector<QuestionCase> cases = {
      {"hot key", "xn", [](Console& c) { c.read_hot_key("YN"); }, "Asked:"},
      {"line answer",
       "12\x7f"
       "3\r",
       [](Console& c) { c.read_line_answer("Minutes"); }, "Asked: Minutes?"},
      {"pause", "", [](Console& c) { c.pause_seconds(1); }, ""},
      {"beep", "", [](Console& c) { c.beep(); }, ""},
      {"show now", "", [](Console& c) { c.show_now(); }, ""},
      {"mark", "", [](Console& c) { c.show_mark(11, 10, "|"); }, ""},
      {"child", "", [](Console& c) { c.before_child(); }, ""},
  };
  for (const QuestionCase& c : cases) {
    FakeConsole fake(c.keys);
    fake.console.print_text("Asked: ");
    c.act(fake.console);
    EXPECT_EQ(fake.output.questions, c.question_row.empty() ? 0 : 1) << c.what;
    if (!c.question_row.empty()) {
      EXPECT_EQ(trimmed_row(fake.output.last_question, 1), c.question_row) << c.what;
    }
  }
}

TEST(Console, AChildProcessSeesTheScreenAndEverythingIsRedrawnAfterIt) {
  FakeConsole fake;
  fake.console.print_text("listing");
  fake.console.before_child();
  EXPECT_EQ(fake.output.presents, 1);
  EXPECT_EQ(trimmed_row(fake.output.last_screen, 1), "listing");
  fake.console.after_child();
  EXPECT_EQ(fake.output.invalidations, 1);
  fake.console.finish();
  EXPECT_EQ(fake.output.finishes, 1);
}

TEST(SystemClock, WaitUntilTickReturnsOnceTheTickHasCome) {
  const auto clock = make_system_clock();
  const std::uint64_t start = clock->ticks();
  clock->wait_until_tick(start + 2);
  EXPECT_GE(clock->ticks(), start + 2);
  clock->wait_until_tick(start);
  EXPECT_GE(clock->ticks(), start + 2) << "a tick already past returns at once";
}

// The local time a close is remembered by stands for its moment, on either
// side of a change to summer time.
TEST(SystemClock, TheLocalTimeOfAMomentStandsForThatMoment) {
  const auto clock = make_system_clock();
  const std::int64_t now = clock->now();
  for (std::int64_t day = 0; day < 366; day += 7) {
    const std::int64_t moment = now + day * 86400 + day * 17;
    EXPECT_EQ(seconds_since_epoch(clock->local_time(moment)), moment) << moment;
  }
}

TEST(SystemClock, TodayIsACalendarDate) {
  const CivilDate today = make_system_clock()->today();
  EXPECT_GE(today.year, 1980);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
}

}  // namespace
}  // namespace quibol
