#include "host/signal_ending.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "host/terminal.h"

namespace quibol {

namespace {

// Lock-free, so that a signal handler may use them.
std::atomic<bool> drawer_writing{false};
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The fresh line as one word, so that an ending never sees half of one:
// twice the row, plus one for the line end.
std::atomic<int> fresh_line{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The decimal digits of a positive number, without allocating.
void append_decimal(FreshLineBytes& out, int number) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (count > 0)
    out.bytes[out.size++] = digits[--count];
}

void append(FreshLineBytes& out, const char* text) {
  while (*text != '\0')
    out.bytes[out.size++] = *text++;
}

char speaker[64] = "quibol";

void append(LastWords& out, const char* text) {
  // Room is kept for the line end.
  while (*text != '\0' && out.size + 1 < sizeof out.bytes)
    out.bytes[out.size++] = *text++;
}

// The failure being thrown, in its own words; the memory when there is
// none, as there is none where even the exception could not be made.
const char* reason_of_failure() {
  const std::exception_ptr thrown = std::current_exception();
  if (!thrown)
    return "not enough memory to go on";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return "not enough memory to go on";
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
  }
  return "a failure it cannot name";
}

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

void set_fresh_line_at_ending(FreshLine line) {
  fresh_line.store(line.row * 2 + (line.line_end ? 1 : 0));
}

FreshLineBytes fresh_line_bytes() {
  const int encoded = fresh_line.load();
  FreshLineBytes out{{}, 0};
  if (const int row = encoded / 2; row > 0) {
    append(out, "\x1b[");
    append_decimal(out, row);
    append(out, ";1H");
  }
  if (encoded % 2 == 1)
    append(out, "\n");
  return out;
}

LastWords last_words() {
  LastWords out{{}, 0};
  append(out, speaker);
  append(out, ": ");
  append(out, reason_of_failure());
  out.bytes[out.size++] = '\n';
  return out;
}

void set_last_words_speaker(std::string_view name) {
  const std::size_t size = std::min(name.size(), sizeof speaker - 1);
  std::memcpy(speaker, name.data(), size);
  speaker[size] = '\0';
}

}  // namespace quibol
