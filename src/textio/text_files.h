// Text files as the program reads and writes them. Each file is a handle
// for what it is used for, and closes itself when it goes:
//
//   InputFile    a file read line by line or field by field, a block of
//                128 bytes at a time, byte 26 ending the data;
//   OutputFile   a file emptied and written in place, each write reaching
//                the file at once (the players list, WINNER.DAT);
//   Replacement  new content written beside a file that takes the file's
//                place only at commit(); one that is not committed is
//                removed again and the file stays as it was (QUIBOL.CFG, a
//                record /U converts, the index /U rebuilds).
//
// TextFiles opens them, by the DOS paths the program gives them. Every
// failure raises quibol::Error, named by the file's DOS path and host path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/paths.h"
#include "host/file_system.h"
#include "textio/dos_path.h"
#include "textio/text.h"

namespace quibol {

class TextFiles;

inline constexpr std::size_t input_block_size = 128;
inline constexpr std::size_t max_name_length = 255;

// A file by both its names: the DOS path the program gave it, a-z as
// capitals, for the sysop (whole, even where DOS takes only its first 255
// bytes), and the host path it was found at.
struct NamedPath {
  DosPath dos;
  HostPath host;
};

// How a field that the field rule read ended: whether at the end of its
// line (at a CR, byte 26 or the end of the data) rather than at a comma or
// in the middle of a line, and whether it was in quotes (only a field in
// quotes can hold a CR, an LF or byte 26: outside quotes they end the field
// or are dropped).
struct FieldEnd {
  bool at_line_end = true;
  bool quoted = false;
};

// A line read whole whatever its length: one longer than a text may be is
// read to its end all the same, and comes back empty and over the limit.
struct WholeLine {
  Text text;
  bool over_limit = false;
};

class InputFile {
 public:
  InputFile(std::unique_ptr<HostFile> file, NamedPath path);

  const NamedPath& path() const { return path_; }

  // The whole-line rule: the bytes up to a CR (taken, with an LF right
  // after it) or a byte 26 (left, so that it ends the data for every later
  // read). At the end of the data it raises input-past-end; a line longer
  // than a text raises text-too-long.
  Text read_line();
  // The same for a reader that skips a line too long to be a text.
  WholeLine read_whole_line();
  // The field rule, the field put in `text` (whose memory is used again, so
  // that a reader of many fields makes no new text for each).
  FieldEnd read_field(Text& text);
  // No byte is left, or the next is byte 26.
  bool at_end();
  // The owner and permission bits of the open file.
  FileOwner owner();
  // The host's file, for what the host answers of an open file
  // (TextFiles::write_refusal).
  HostFile& host_file() { return *file_; }

  // A failure on this file, named as the file is.
  Error failure(ErrorKind kind, const std::string& action, const std::string& reason) const;

 private:
  using StopBytes = std::array<bool, 256>;
  static constexpr StopBytes stop_bytes(std::string_view bytes) {
    StopBytes stops{};
    for (const char c : bytes)
      stops[static_cast<unsigned char>(c)] = true;
    return stops;
  }
  [[noreturn]] void fail(ErrorKind kind, const std::string& action,
                         const std::string& reason) const;
  int peek_byte();  // -1 at the end of the data
  int next_byte();
  // The next block, once the current one is used up; false at the end.
  bool read_block();
  // The bytes of the current block from the read position up to the first
  // of `stops`, or to the block's end; none at the end of the data.
  std::string_view run_before(const StopBytes& stops);
  // Appends the run to the text and reads past it; a text that would grow
  // beyond the limit raises text-too-long.
  void take(Text& text, std::string_view run);
  // After a quoted field's closing quote: blanks, tabs and LFs, then the
  // comma or line end that ends the field.
  void end_quoted_field(FieldEnd& field);

  std::unique_ptr<HostFile> file_;
  NamedPath path_;
  std::array<char, input_block_size> block_{};
  std::size_t block_length_ = 0;
  std::size_t block_next_ = 0;
  bool data_ended_ = false;
};

// Where a text file's lines are written: each value is its text and a line
// end.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  // The bytes of the text, nothing else: no quoting, no separator.
  virtual void write_text(const Text& text) = 0;
  // CR LF.
  virtual void write_line_end() = 0;
  void write_line(const Text& text) {
    write_text(text);
    write_line_end();
  }
};

// Lines kept in memory as their bytes: what a staged file of a close holds
// until it is written whole, and the bulletin quibol-check shows.
class TextInMemory : public TextWriter {
 public:
  void write_text(const Text& text) override { bytes_ += text; }
  void write_line_end() override { bytes_ += "\r\n"; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The bytes written in one system write for each call, so that whatever
// was written before a failure is in the file; fewer bytes taken than
// given are a full disk.
class WrittenFile : public TextWriter {
 public:
  void write_text(const Text& text) override { write_bytes(text.data(), text.size()); }
  void write_line_end() override { write_bytes("\r\n", 2); }
  const NamedPath& path() const { return path_; }

 protected:
  WrittenFile(std::unique_ptr<HostFile> file, NamedPath path, HostPath written_at);
  void write_bytes(const char* data, std::size_t n);

  std::unique_ptr<HostFile> file_;
  NamedPath path_;
  HostPath written_at_;  // the file the bytes go to: for a replacement, the one beside
  std::uint64_t position_ = 0;
};

class OutputFile final : public WrittenFile {
 public:
  OutputFile(std::unique_ptr<HostFile> file, NamedPath path);
  // Cuts the file where writing ended and closes it.
  void close();
};

// The file a replacement did not keep its owner of: run as the home's
// owner, a run may not give a file away to a third user.
struct OwnerNotKept {
  DosPath file;
  std::int64_t user = -1;  // the owner the file had
};

class Replacement final : public WrittenFile {
 public:
  Replacement(TextFiles& files, std::unique_ptr<HostFile> file, NamedPath target,
              HostPath written_at, std::optional<FileOwner> target_owner);
  Replacement(Replacement&&) = default;
  ~Replacement() override;

  // Gives the new file the old one's owner and permission bits, makes it
  // durable and renames it over the target, and that durable too. A failure
  // removes the new file and leaves the target as it was. An owner the run
  // could not give back is noted with the TextFiles.
  void commit();

 private:
  friend class TextFiles;
  // An extended file keeps the old bytes past where its new text ends.
  void keep_rest_of_extended();
  void drop();

  TextFiles* files_;
  std::optional<FileOwner> target_owner_;
  std::optional<std::uint64_t> extended_size_;
  bool done_ = false;
};

class TextFiles {
 public:
  TextFiles(FileSystem& fs, DosPaths paths);

  FileSystem& fs() const { return fs_; }
  const DosPaths& paths() const { return paths_; }

  // The host path of a DOS path the program names: a-z as capitals (the
  // names the program makes are DOS's), found as the DOS paths find names.
  // An empty name, or one with "*" or "?", raises bad-file-name; one longer
  // than the 255 bytes DOS takes raises path-not-found ("path too long"):
  // its first 255 bytes would name another file.
  NamedPath name(const DosPath& dos) const;
  // The host path of the name alone, as name() finds it, but refusing no
  // name: where a run checks a file before it opens it.
  HostPath host_path(const DosPath& dos) const;

  InputFile open_input(NamedPath path);
  // An existing file is emptied at once; a missing one is made.
  OutputFile create_output(const NamedPath& path);
  // The target is refused exactly as output would refuse it, before
  // anything is created; the new content goes to a temporary file beside
  // it (temporary_file_name).
  Replacement replace(const NamedPath& target);
  // As replace, but the new content starts with the old one up to where an
  // append would write (over the first byte 26 of its last 256 bytes, else
  // at its end), and what the old one held beyond the new text's end is
  // kept at the commit, as an append in place would leave it: nothing is
  // cut off. Both copies go a block at a time, whatever the file's size.
  Replacement extend(const NamedPath& target);

  // Deletes every ordinary file that matches the DOS pattern (wildcards in
  // its last part; a pattern ending in ":" or "\" means every file there).
  void delete_files(const DosPath& pattern);
  void make_directory(const DosPath& path);

  // A failure on a name as the sysop is to see it: by the whole DOS name he
  // gave, even one the 255-byte rule cut.
  Error named_failure(const Error& error, const DosPath& given) const;

  // What a run that replaces the file would meet (FileSystem::write_refusal),
  // named as its failure would be; `open` the same file open for reading,
  // where it is.
  std::optional<Error> write_refusal(const NamedPath& path, InputFile* open = nullptr) const;

  // Each file replaced that lost its owner, once each.
  const std::vector<OwnerNotKept>& owners_not_kept() const { return owners_not_kept_; }
  void note_owner_not_kept(const OwnerNotKept& lost);

 private:
  FileSystem& fs_;
  DosPaths paths_;
  std::vector<OwnerNotKept> owners_not_kept_;
};

// The bytes of a file from `from`, up to `length` of them: fewer where it
// ends sooner.
std::string read_span(HostFile& file, std::uint64_t from, std::size_t length);

// The bytes of `from`, from `start` to `end` (or to where it ends sooner),
// handed to `put` a block at a time: a file of any size costs one block of
// memory.
void copy_span(HostFile& from, std::uint64_t start, std::uint64_t end,
               const std::function<void(const std::string&)>& put);

}  // namespace quibol
