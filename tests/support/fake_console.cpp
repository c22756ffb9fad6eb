#include "support/fake_console.h"

#include <chrono>

namespace quibol {

void FakeClock::wait_until_tick(std::uint64_t tick) {
  const std::uint64_t advance = tick > now_ ? tick - now_ : 0;
  waits_.push_back(advance);
  now_ += advance;
}

std::int64_t FakeClock::now() {
  return now_seconds_ ? *now_seconds_ : seconds_since_epoch({today_, 12, 0});
}

LocalTime FakeClock::local_time(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds moment{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(moment);
  const year_month_day date(day);
  const hh_mm_ss time(moment - day);
  return {{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
           static_cast<int>(static_cast<unsigned>(date.day()))},
          static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()),
          static_cast<int>(time.seconds().count()),
          0};
}

ScriptedBytes::ScriptedBytes(const std::string& bytes, bool terminal) : terminal_(terminal) {
  add(bytes);
}

void ScriptedBytes::add(const std::string& bytes) {
  for (char c : bytes)
    script_.push_back(static_cast<unsigned char>(c));
}

void ScriptedBytes::add_gap() {
  script_.push_back(gap);
}

std::size_t ScriptedBytes::remaining() const {
  std::size_t count = 0;
  for (int b : script_)
    count += b != gap;
  return count;
}

std::optional<unsigned char> ScriptedBytes::next(std::chrono::milliseconds wait) {
  while (!script_.empty() && script_.front() == gap) {
    script_.pop_front();
    // Whoever waits only a while sees the moment pass without a byte;
    // whoever waits for ever sees the next byte after it.
    if (wait.count() >= 0)
      return std::nullopt;
  }
  if (script_.empty())
    return std::nullopt;
  const int byte = script_.front();
  script_.pop_front();
  return static_cast<unsigned char>(byte);
}

void RecordingOutput::present(const Screen& screen) {
  ++presents;
  last_screen = screen;
}

void RecordingOutput::progress(const Screen& screen) {
  ++progresses;
  last_screen = screen;
}

void RecordingOutput::question(const Screen& screen) {
  ++questions;
  last_question = screen;
  present(screen);
}

void RecordingOutput::finish(const Screen& screen) {
  ++finishes;
  last_screen = screen;
}

FakeConsole::FakeConsole(const std::string& key_bytes, bool terminal)
    : keys(key_bytes, terminal), keyboard(keys), console(output, keyboard, clock) {}

std::string FakeConsole::row(int row) const {
  return trimmed_row(console.screen(), row);
}

std::string row_text(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen_columns; ++column)
    text.push_back(static_cast<char>(screen.cell(row, column).ch));
  return text;
}

std::string trimmed_row(const Screen& screen, int row) {
  std::string text = row_text(screen, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace quibol
