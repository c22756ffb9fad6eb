#include "host/keys.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <windows.h>

#include "host/windows/console_modes.h"
#include "host/windows/key_events.h"

namespace quibol {

namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// The milliseconds left until the deadline, for a wait of `wait` (negative:
// for ever).
DWORD left_until(Steady::time_point deadline, milliseconds wait) {
  if (wait.count() < 0)
    return INFINITE;
  const auto left = std::chrono::ceil<milliseconds>(deadline - Steady::now()).count();
  return static_cast<DWORD>(std::max<milliseconds::rep>(left, 0));
}

// The console's keys, read as events: a key press becomes the bytes a
// terminal sends for it.
class ConsoleSource : public ByteSource {
 public:
  explicit ConsoleSource(HANDLE console) : console_(console) {
    program_console_modes().enter_input(console);
  }
  ~ConsoleSource() override { program_console_modes().restore_input(); }
  ConsoleSource(const ConsoleSource&) = delete;
  ConsoleSource& operator=(const ConsoleSource&) = delete;

  std::optional<unsigned char> next(milliseconds wait) override {
    const Steady::time_point deadline = Steady::now() + wait;
    while (pending_.empty()) {
      if (::WaitForSingleObject(console_, left_until(deadline, wait)) != WAIT_OBJECT_0)
        return std::nullopt;
      INPUT_RECORD events[16];
      DWORD count = 0;
      if (!::ReadConsoleInputW(console_, events, 16, &count) || count == 0)
        continue;
      for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& event = events[i];
        if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown)
          continue;
        const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
        const std::string bytes = key_event_bytes(key.wVirtualKeyCode, key.uChar.UnicodeChar);
        for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat)
          pending_.insert(pending_.end(), bytes.begin(), bytes.end());
      }
    }
    const unsigned char byte = static_cast<unsigned char>(pending_.front());
    pending_.pop_front();
    return byte;
  }

  // A console never runs out of keys.
  bool is_terminal() const override { return true; }

 private:
  HANDLE console_;
  std::deque<char> pending_;
};

// A pipe or a file: Windows cannot wait on one for a moment, so a thread of
// its own reads it as the bytes come and hands them over. The thread may
// still be blocked in a read when the program ends, so what it shares
// outlives the source.
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(HANDLE stream) : shared_(std::make_shared<Shared>()) {
    std::thread([stream, shared = shared_] { read_all(stream, *shared); }).detach();
  }

  std::optional<unsigned char> next(milliseconds wait) override {
    std::unique_lock lock(shared_->mutex);
    const auto ready = [this] { return !shared_->bytes.empty() || shared_->ended; };
    if (wait.count() < 0) {
      shared_->changed.wait(lock, ready);
    } else if (!shared_->changed.wait_for(lock, wait, ready)) {
      return std::nullopt;
    }
    if (shared_->bytes.empty())
      return std::nullopt;
    const unsigned char byte = shared_->bytes.front();
    shared_->bytes.pop_front();
    return byte;
  }

  bool is_terminal() const override { return false; }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<unsigned char> bytes;
    bool ended = false;
  };

  static void read_all(HANDLE stream, Shared& shared) {
    unsigned char buffer[4096];
    for (;;) {
      DWORD got = 0;
      // The end of a file or of a pipe whose writer has gone.
      const bool read = ::ReadFile(stream, buffer, sizeof buffer, &got, nullptr) != 0;
      const std::lock_guard lock(shared.mutex);
      shared.bytes.insert(shared.bytes.end(), buffer, buffer + got);
      if (!read || got == 0)
        shared.ended = true;
      shared.changed.notify_all();
      if (shared.ended)
        return;
    }
  }

  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<ByteSource> make_stdin_source() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (is_console(input))
    return std::make_unique<ConsoleSource>(input);
  return std::make_unique<StreamSource>(input);
}

}  // namespace quibol
