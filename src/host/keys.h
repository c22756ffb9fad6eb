// Key input: the bytes the keyboard sends, from a terminal in raw mode or
// from a pipe.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace quibol {

// Where key bytes come from: a terminal in raw mode or a pipe.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting at most `wait` (a negative wait waits for ever).
  // Empty when none came in time or the input has ended.
  virtual std::optional<unsigned char> next(std::chrono::milliseconds wait) = 0;
  // A terminal resolves a lone Escape by a 30 ms timeout, a pipe by the next byte.
  virtual bool is_terminal() const = 0;
};

// Standard input: raw mode from program start when it is a terminal (undone
// by the destructor and by the signal ending of the terminal output), bytes
// as they come otherwise.
std::unique_ptr<ByteSource> make_stdin_source();

}  // namespace quibol
