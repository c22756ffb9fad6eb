// Test doubles for the console's seams: a clock that only moves when the
// program waits, key bytes from a script, and an output that records what
// the program asked of the terminal. FakeConsole puts them together.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "host/clock.h"

namespace quibol {

// Time passes only through wait_until_tick, so a test sees every wait. The
// local calendar is UTC's; the moment now is noon of today unless the test
// sets it.
class FakeClock : public Clock {
 public:
  std::uint64_t ticks() override { return now_; }
  void wait_until_tick(std::uint64_t tick) override;
  CivilDate today() override { return today_; }
  std::int64_t now() override;
  LocalTime local_time(std::int64_t seconds) override;

  void set_today(CivilDate date) { today_ = date; }
  void set_now(std::int64_t seconds) { now_seconds_ = seconds; }
  // The ticks each wait advanced the clock by, in order.
  const std::vector<std::uint64_t>& waits() const { return waits_; }
  std::uint64_t total_waited() const { return now_; }

 private:
  std::uint64_t now_ = 0;
  std::vector<std::uint64_t> waits_;
  CivilDate today_{2026, 12, 22};
  std::optional<std::int64_t> now_seconds_;
};

// Key bytes from a script. As a pipe it ends after the last byte; as a
// terminal a gap stands for a moment in which nothing is typed (so an Escape
// before a gap is a lone Escape), and the end of the script ends the input
// too, so that a test never hangs.
class ScriptedBytes : public ByteSource {
 public:
  explicit ScriptedBytes(const std::string& bytes = {}, bool terminal = false);
  void add(const std::string& bytes);
  void add_gap();
  // Bytes not read yet.
  std::size_t remaining() const;

  std::optional<unsigned char> next(std::chrono::milliseconds wait) override;
  bool is_terminal() const override { return terminal_; }

 private:
  static constexpr int gap = -1;
  std::deque<int> script_;
  bool terminal_;
};

// Counts what the console asked of the terminal and keeps the last screen
// it was given. A question counts as a present too, as a terminal shows it.
class RecordingOutput : public TerminalOutput {
 public:
  void present(const Screen& screen) override;
  void progress(const Screen& screen) override;
  void question(const Screen& screen) override;
  void bell() override { ++bells; }
  void invalidate() override { ++invalidations; }
  void finish(const Screen& screen) override;

  int presents = 0;
  int progresses = 0;
  int questions = 0;
  int bells = 0;
  int invalidations = 0;
  int finishes = 0;
  Screen last_screen;
  Screen last_question;
};

// A Console over the three doubles:
//   FakeConsole fake("30\r");
//   EXPECT_EQ(fake.console.read_line_answer("Minutes"), "30");
struct FakeConsole {
  explicit FakeConsole(const std::string& key_bytes = {}, bool terminal = false);
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  // A row of the console's screen with its trailing blanks removed.
  std::string row(int row) const;

  FakeClock clock;
  ScriptedBytes keys;
  RecordingOutput output;
  Keyboard keyboard;
  Console console;
};

// A row of a screen with its trailing blanks removed.
// The row's 80 bytes, blanks included.
std::string row_text(const Screen& screen, int row);
std::string trimmed_row(const Screen& screen, int row);

}  // namespace quibol
