// Where a bulletin written in another format goes: standard output, or a
// file that takes the place of the one named only once it is written whole.
// The bytes wait in a buffer of a fixed size, so an output of any length
// costs the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace quibol {

class Output {
 public:
  virtual ~Output() = default;

  void put(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) {
      flush();
      if (bytes.size() > buffer_.size()) {
        write_out(bytes);
        flushed_ += bytes.size();
        return;
      }
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void put(char byte) {
    if (used_ == buffer_.size())
      flush();
    buffer_[used_++] = byte;
  }

  // Room for up to `n` bytes (at most the buffer's size) at the end of what
  // was put, which commit() then takes up to where the writing ended.
  char* room(std::size_t n) {
    if (n > buffer_.size() - used_)
      flush();
    return buffer_.data() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  // Everything put is out where it goes. Raises when it cannot be.
  virtual void finish() { flush(); }
  // How many bytes have been put.
  std::uint64_t written() const { return flushed_ + used_; }

 protected:
  void flush() {
    const std::size_t used = used_;
    used_ = 0;
    flushed_ += used;
    write_out(std::string_view(buffer_.data(), used));
  }
  // Raises the error of its kind when the bytes cannot be written.
  virtual void write_out(std::string_view bytes) = 0;

 private:
  std::array<char, 1 << 16> buffer_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
};

// Bytes kept in memory until they are taken.
class MemoryOutput final : public Output {
 public:
  // Everything put so far; what is taken is gone from here.
  std::string take() {
    Output::finish();
    std::string taken;
    taken.swap(bytes_);
    return taken;
  }

 private:
  void write_out(std::string_view bytes) override { bytes_.append(bytes); }

  std::string bytes_;
};

// Standard output.
class StandardOutput final : public Output {
 public:
  void finish() override;

 private:
  void write_out(std::string_view bytes) override;
};

// A new file written beside the one at `host_path` (a temporary name in the
// same directory) and renamed over it once whole, with the old file's
// permission bits, so that no reader ever sees half of it. Until finish has
// renamed it, the destructor removes it: a failure leaves the old file, or
// nothing, where it stood.
class ReplacingFile final : public Output {
 public:
  ReplacingFile(FileSystem& fs, const std::string& host_path);
  ~ReplacingFile() override;
  void finish() override;

 private:
  void write_out(std::string_view bytes) override;
  [[noreturn]] void cannot_write(const Error& error) const;

  FileSystem& fs_;
  std::string target_;
  std::string temporary_;
  std::unique_ptr<HostFile> file_;
};

}  // namespace quibol
