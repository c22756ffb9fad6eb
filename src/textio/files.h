// Numbered text files: the only way the program reads and writes its files.
//
// Files are named by DOS paths and by the small numbers the operations give
// them. Output is written straight through (one system write for each
// write_text and each write_line_end); input is read in 128-byte blocks.
// Every failure raises quibol::Error.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "textio/dos_path.h"
#include "textio/host.h"
#include "textio/text.h"

namespace quibol {

enum class FileMode {
  input,
  output,
  append,
  // Like output, but the file is never truncated in place: the lines go to a
  // temporary file beside it, which close_file flushes, gives the old file's
  // permission bits and renames over it. A file that could not be opened for
  // output is refused the same way output refuses it.
  replace,
};

// A field as the field rule read it, and whether it ended at the end of its
// line (at a CR, byte 26 or the end of the data) rather than at a comma or
// in the middle of a line.
struct Field {
  Text text;
  bool at_line_end = true;
};

inline constexpr int max_file_number = 255;
inline constexpr std::size_t input_block_size = 128;
inline constexpr std::size_t max_name_length = 255;

class Files {
 public:
  Files(FileSystem& fs, DosPaths paths);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  void open_file(int number, const Text& name, FileMode mode);
  void write_text(int number, const Text& text);
  void write_line_end(int number);
  // The whole-line rule.
  Text read_line(int number);
  // The field rule.
  Field read_field(int number);
  bool at_end(int number);
  // Closes the file; a replacement is committed here. A number that is not
  // open is ignored.
  void close_file(int number);
  // Closes the file after a failure: a replacement is dropped and the file it
  // would have replaced stays as it was. Never raises, so that it can be
  // called while a failure is being handled.
  void abandon_file(int number);
  // Closes every open file; replacements not closed by close_file are dropped.
  // It is the program's last step and never raises: a file whose closing
  // fails is let go as it stands.
  void close_all();
  bool is_open(int number) const;

  // Deletes every ordinary file that matches the DOS pattern.
  void delete_files(const Text& pattern);
  void make_directory(const Text& path);

  const DosPaths& paths() const { return paths_; }

 private:
  struct Open;
  Open& opened(int number);
  Open& reading(int number);
  Open& writing(int number);
  std::unique_ptr<Open> open_replacement(int number, const std::string& target);
  void commit(Open& file);
  void drop_replacement(Open& file);
  int next_byte(Open& file);  // -1 at the end of the data
  int peek_byte(Open& file);
  void write_bytes(Open& file, const char* data, std::size_t n);

  FileSystem& fs_;
  DosPaths paths_;
  std::array<std::unique_ptr<Open>, max_file_number + 1> open_;
};

}  // namespace quibol
