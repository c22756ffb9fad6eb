// A terminal device that is only memory: it keeps every write, tells the
// window size the test sets, and wakes the drawing thread when the test
// announces a resize. The drawing thread is a plain std::thread.
//
//   auto device = std::make_unique<FakeTerminalDevice>();
//   FakeTerminalDevice& terminal = *device;  // lives as long as the output
//   const auto output = make_tty_output(std::move(device));
//   output->present(screen);
//   EXPECT_EQ(terminal.take(), ...);
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/terminal.h"

namespace quibol {

class FakeTerminalDevice : public TerminalDevice {
 public:
  explicit FakeTerminalDevice(WindowSize size = {25, 80}, OutputKind kind = OutputKind::screen)
      : size_(size), kind_(kind) {}

  OutputKind kind() const override { return kind_; }

  void write(std::string_view bytes) override;
  WindowSize window_size() override;
  bool wait(int timeout_ms) override;
  void wake() override;
  std::thread start_drawing_thread(std::function<void()> body) override;

  // The window takes the new size: the drawing thread's next wait returns
  // true.
  void resize(WindowSize size);
  // From now on runs inside every write, as a signal does that comes while
  // the bytes go out.
  void during_writes(std::function<void()> action);

  // Every write so far, one entry a call.
  std::vector<std::string> writes() const;
  // The bytes written since the last take.
  std::string take();
  // Waits until the bytes written since the last take satisfy `written`;
  // false when they still do not at the timeout.
  bool wait_for(const std::function<bool(const std::string&)>& written,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  WindowSize size_;
  const OutputKind kind_;
  std::vector<std::string> writes_;
  std::size_t taken_ = 0;  // the bytes of writes_ that take() has returned
  bool resized_ = false;
  bool woken_ = false;
  std::function<void()> during_writes_;
};

}  // namespace quibol
