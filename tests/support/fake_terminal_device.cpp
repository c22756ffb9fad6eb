/*
 * Keeps terminal output in memory behind one mutex and one condition variable. Writes, resizes and
 * wakes change state under the lock and notify once it is released; wait() watches the resize and
 * wake flags, wait_for() the bytes not yet taken. Both sleep on the same condition variable, so a
 * notification must reach all waiters, not one whose condition may be unchanged.
 */
#include "support/fake_terminal_device.h"

#include <numeric>

namespace quibol {

namespace {

std::string joined(const std::vector<std::string>& writes) {
  return std::accumulate(writes.begin(), writes.end(), std::string());
}

}  // namespace

void FakeTerminalDevice::write(std::string_view bytes) {
  {
    const std::lock_guard lock(mutex_);
    // Runs with mutex_ held, so the action must not call a method of this device that locks it.
    if (during_writes_)
      during_writes_();
    writes_.emplace_back(bytes);
  }
  changed_.notify_all();
}

void FakeTerminalDevice::during_writes(std::function<void()> action) {
  const std::lock_guard lock(mutex_);
  during_writes_ = std::move(action);
}

WindowSize FakeTerminalDevice::window_size() {
  const std::lock_guard lock(mutex_);
  return size_;
}

bool FakeTerminalDevice::wait(int timeout_ms) {
  std::unique_lock lock(mutex_);
  const auto woken = [this] { return resized_ || woken_; };
  if (timeout_ms < 0) {
    changed_.wait(lock, woken);
  } else {
    changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), woken);
  }
  // A wake given before the wait ends the next one, as the host's does.
  woken_ = false;
  // One wait uses up both flags: a resize together with a wake returns true once, while a wake
  // alone or a timeout returns false.
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

void FakeTerminalDevice::wake() {
  {
    const std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

std::thread FakeTerminalDevice::start_drawing_thread(std::function<void()> body) {
  return std::thread(std::move(body));
}

void FakeTerminalDevice::resize(WindowSize size) {
  {
    const std::lock_guard lock(mutex_);
    size_ = size;
    resized_ = true;
  }
  changed_.notify_all();
}

std::vector<std::string> FakeTerminalDevice::writes() const {
  const std::lock_guard lock(mutex_);
  return writes_;
}

std::string FakeTerminalDevice::take() {
  const std::lock_guard lock(mutex_);
  // taken_ counts bytes, not writes: after "ab" and "cde" with taken_ at 2, this gives "cde" and
  // taken_ becomes 5.
  std::string bytes = joined(writes_).substr(taken_);
  taken_ += bytes.size();
  return bytes;
}

bool FakeTerminalDevice::wait_for(const std::function<bool(const std::string&)>& written,
                                  std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate runs under the lock and leaves taken_ alone, so a later take() still returns
  // these bytes.
  return changed_.wait_for(lock, timeout, [&] { return written(joined(writes_).substr(taken_)); });
}

}  // namespace quibol
