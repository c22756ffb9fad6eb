#include <atomic>
#include <chrono>
#include <thread>

#include "host/ending.h"
#include "host/terminal.h"

namespace quibol {

namespace {

// Lock-free, so that a signal handler may use them.
std::atomic<bool> drawer_writing{false};
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

DrawingTurn::DrawingTurn() {
  drawer_writing.store(true);
  granted_ = !ending.load();
  if (!granted_)
    drawer_writing.store(false);
}

DrawingTurn::~DrawingTurn() {
  drawer_writing.store(false);
}

void end_drawing() {
  ending.store(true);
  for (int waits = 0; drawer_writing.load() && waits < 200; ++waits)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace quibol
