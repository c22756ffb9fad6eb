#include "console/terminal_output.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/cp437.h"
#include "console/render.h"

namespace quibol {

namespace {

using ecma48::erase_all;
using ecma48::reset_attributes;
using ecma48::wrap_off;
using ecma48::wrap_on;

// The part of the screen the device's window has room for; the whole screen
// when the device does not tell its size.
Window window_of(TerminalDevice& device) {
  const WindowSize size = device.window_size();
  Window window;
  if (size.rows > 0 && size.columns > 0) {
    window.rows = std::min(size.rows, screen_rows);
    window.columns = std::min(size.columns, screen_columns);
  }
  return window;
}

// The start of the line below `last_row` of the window: the next row, or,
// when the screen fills the window, its last row and a line end that
// scrolls it up.
FreshLine line_below(int last_row, const Window& window) {
  return last_row < window.rows ? FreshLine{last_row + 1, false} : FreshLine{window.rows, true};
}

class TtyOutput : public TerminalOutput {
 public:
  explicit TtyOutput(std::unique_ptr<TerminalDevice> device)
      : device_(std::move(device)), window_(window_of(*device_)) {
    drawer_ = device_->start_drawing_thread([this] {
      // A refresh the drawing thread could not make (no memory for its
      // frame) is left to the program's own next one: the thread stops, and
      // the run goes on as if it had never started.
      try {
        run_drawer();
      } catch (...) {
      }
    });
  }

  ~TtyOutput() override { stop_drawer(); }

  TtyOutput(const TtyOutput&) = delete;
  TtyOutput& operator=(const TtyOutput&) = delete;

  void present(const Screen& screen) override {
    const std::lock_guard lock(mutex_);
    draw(screen);
    last_progress_.reset();
  }

  void progress(const Screen& screen) override {
    const std::lock_guard lock(mutex_);
    const SteadyClock::time_point now = SteadyClock::now();
    if (shown_ && last_progress_ && now - *last_progress_ < progress_interval) {
      // Too soon to draw again: the drawing thread shows the newest screen
      // once the interval is over, unless the program shows one first.
      wanted_ = screen;
      if (!behind_) {
        behind_ = true;
        device_->wake();
      }
      return;
    }
    draw(screen);
    last_progress_ = now;
  }

  void bell() override {
    const std::lock_guard lock(mutex_);
    device_->write("\a");
  }

  void invalidate() override {
    const std::lock_guard lock(mutex_);
    shown_.reset();
    right_of_screen_clear_ = false;
  }

  void finish(const Screen& screen) override {
    // Nothing is drawn after the final screen.
    stop_drawer();
    const std::lock_guard lock(mutex_);
    Screen final_screen = screen;
    final_screen.set_cursor_visible(true);
    write_frame(final_screen, update_to(final_screen) + wrap_on + reset_attributes);
  }

  void leave_room_below() override {
    const std::lock_guard lock(mutex_);
    const FreshLine below = line_below(last_row_shown(), window_);
    device_->write(ecma48::cursor_to(below.row, 1) + (below.line_end ? "\r\n" : ""));
    // What follows starts at the start of a line.
    set_fresh_line_at_ending({});
  }

 private:
  using SteadyClock = std::chrono::steady_clock;
  // About one frame of a 25 Hz display: marks changing faster than this
  // could not be seen anyway.
  static constexpr std::chrono::milliseconds progress_interval{40};

  // The bytes from what the terminal shows to the screen; the first of
  // them turn the terminal's own wrap off. The first time every cell is
  // drawn on a window wider than the screen, and again after something
  // else wrote on the terminal, what stood right of the screen's columns
  // goes too: the rows are the program's while it runs.
  std::string update_to(const Screen& screen) {
    std::string bytes = wrap_turned_off_ ? "" : wrap_off;
    wrap_turned_off_ = true;
    if (!shown_ && !right_of_screen_clear_ && device_->window_size().columns > screen_columns) {
      bytes += reset_attributes;
      for (int row = 1; row <= window_.rows; ++row)
        bytes += ecma48::cursor_to(row, screen_columns + 1) + ecma48::erase_to_line_end;
    }
    right_of_screen_clear_ = true;
    return bytes + render_update(shown_ ? &*shown_ : nullptr, screen, window_);
  }

  void draw(const Screen& screen, const std::string& lead = {}) {
    write_frame(screen, lead + update_to(screen));
    wanted_ = screen;
    behind_ = false;
  }

  int last_row_shown() const { return shown_ ? last_row_in_use(*shown_, window_.rows) : 0; }

  // Writes the bytes that bring the terminal to the screen. An ending by a
  // signal, which may come while they go out, puts the cursor below all
  // that the terminal may show meanwhile, of the old screen and the new.
  void write_frame(const Screen& screen, const std::string& bytes) {
    const int after = last_row_in_use(screen, window_.rows);
    set_fresh_line_at_ending(line_below(std::max(last_row_shown(), after), window_));
    device_->write(bytes);
    shown_ = screen;
    set_fresh_line_at_ending(line_below(after, window_));
  }

  void stop_drawer() {
    if (!drawer_.joinable())
      return;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    device_->wake();
    drawer_.join();
  }

  // Sleeps until a skipped progress is due or something wakes it: a newly
  // skipped progress, a resize, the end.
  void run_drawer() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      int timeout_ms = -1;
      if (behind_) {
        const auto left = *last_progress_ + progress_interval - SteadyClock::now();
        timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
            std::chrono::ceil<std::chrono::milliseconds>(left).count(), 0));
      }
      lock.unlock();
      const bool resized = device_->wait(timeout_ms);
      lock.lock();
      if (stopping_)
        return;
      const SteadyClock::time_point now = SteadyClock::now();
      const bool due = behind_ && now - *last_progress_ >= progress_interval;
      if (!resized && !due)
        continue;
      const DrawingTurn turn;
      if (!turn.granted())
        return;
      if (resized) {
        window_ = window_of(*device_);
        // The terminal may have moved or rewrapped what it showed: it is
        // cleared and the whole screen drawn again.
        if (wanted_) {
          shown_.reset();
          right_of_screen_clear_ = true;  // the erase clears all of the window
          draw(Screen(*wanted_), std::string(reset_attributes) + erase_all);
        }
      }
      if (due && behind_) {
        draw(Screen(*wanted_));
        last_progress_ = now;
      }
    }
  }

  std::unique_ptr<TerminalDevice> device_;

  std::mutex mutex_;  // guards everything below, and every write to the device
  Window window_;
  std::optional<Screen> shown_;         // what the terminal shows; empty when unknown
  bool right_of_screen_clear_ = false;  // nothing stands right of the screen's columns
  std::optional<Screen> wanted_;        // the newest screen handed over
  bool behind_ = false;                 // wanted_ is a progress screen not drawn yet
  std::optional<SteadyClock::time_point> last_progress_;  // none since the last present
  bool wrap_turned_off_ = false;
  bool stopping_ = false;
  std::thread drawer_;
};

class PlainOutput : public TerminalOutput {
 public:
  explicit PlainOutput(std::unique_ptr<TerminalDevice> device) : device_(std::move(device)) {}
  void present(const Screen&) override {}
  void progress(const Screen&) override {}
  void bell() override {}
  void invalidate() override {}
  void finish(const Screen& screen) override { device_->write(plain_screen_text(screen)); }

 protected:
  TerminalDevice& device() { return *device_; }

 private:
  std::unique_ptr<TerminalDevice> device_;
};

// The terminal in raw mode echoes no key, so the output echoes what the
// line prompt's editor does with them; hot keys stay unseen.
class DumbTerminalOutput : public PlainOutput {
 public:
  using PlainOutput::PlainOutput;

  void question(const Screen& screen) override { write_text(plain_screen_text(screen)); }
  void finish(const Screen& screen) override { write_text(plain_screen_text(screen)); }

  void entry_edited(const Screen&, const EntryEdit& edit) override {
    if (edit.complete) {
      write_text("");
      return;
    }
    std::string echo;
    if (edit.appended) {
      echo += cp437_utf8(*edit.appended);
      ++echoed_;
    }
    for (std::size_t count = 0; count < edit.rubbed_out; ++count)
      echo += "\b \b";
    echoed_ -= edit.rubbed_out;
    device().write(echo);
    set_fresh_line_at_ending({0, echoed_ > 0});
  }

 private:
  // Plain text, which ends at the start of a line, after a line end when
  // the cursor stands after an echo.
  void write_text(const std::string& text) {
    device().write((echoed_ > 0 ? "\n" : "") + text);
    echoed_ = 0;
    set_fresh_line_at_ending({});
  }

  // The glyphs echoed since the cursor last stood at the start of a line.
  std::size_t echoed_ = 0;
};

}  // namespace

std::unique_ptr<TerminalOutput> make_output(std::unique_ptr<TerminalDevice> device) {
  switch (device->kind()) {
    case OutputKind::screen:
      return make_tty_output(std::move(device));
    case OutputKind::dumb_terminal:
      return std::make_unique<DumbTerminalOutput>(std::move(device));
    case OutputKind::plain:
      break;
  }
  return std::make_unique<PlainOutput>(std::move(device));
}

std::unique_ptr<TerminalOutput> make_tty_output(std::unique_ptr<TerminalDevice> device) {
  return std::make_unique<TtyOutput>(std::move(device));
}

}  // namespace quibol
