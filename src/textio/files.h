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
#include <string_view>
#include <vector>

#include "base/error.h"
#include "host/files.h"
#include "textio/dos_path.h"
#include "textio/text.h"

namespace quibol {

enum class FileMode {
  input,
  output,
  append,
  // Like output, but the file is never truncated in place: the lines go to a
  // temporary file beside it (temporary_file_name), which close_file flushes, gives the old file's
  // owner and permission bits and renames over it, and the rename is made
  // durable. A file that could not be opened for output is refused the same
  // way output refuses it.
  replace,
  // Like append, but the file is never written in place: its content, up to
  // where append would write, is copied to the temporary file, the new text
  // follows, then whatever the old content held beyond the new text's end
  // (append overwrites and never cuts), and close_file replaces the file as
  // replace does. A file that does not exist is made. The copies go a block
  // at a time, so a file of any size costs the same memory.
  extend,
};

// The directory of a host path with its separator ("./" for a bare name), to
// put another name in.
std::string directory_of(const std::string& host_path);

// While a period close is staged (ops/close_transaction.h), every file opened
// for output or replace goes to a staged file beside it instead. The target
// is refused exactly as output would refuse it; the lines wait in memory
// until the file is closed, and close_file writes them whole, in one system
// write, to a new staged file that takes the target's owner and permission
// bits.
class Staging {
 public:
  virtual ~Staging() = default;
  // Where the new content of `target` waits for the commit.
  virtual std::string staged_path(const std::string& target) = 0;
  // A staged file written whole, still open: it is to be made durable with
  // the others.
  virtual void add(HostFile& staged) = 0;
  // A staged file could not be written: the close can no longer be whole.
  virtual void failed() = 0;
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

// A field as the field rule read it, and whether it ended at the end of its
// line.
struct Field {
  Text text;
  bool at_line_end = true;
};

// A line read whole whatever its length: one longer than a text may be is
// read to its end all the same, and comes back empty and over the limit.
struct WholeLine {
  Text text;
  bool over_limit = false;
};

// A file replaced by one that the run could not give the old one's owner:
// run as the home's owner, a run may not give a file away to a third user.
struct OwnerNotKept {
  Text dos_name;
  std::int64_t user = -1;  // the owner the file had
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
  // The whole-line rule; a line longer than a text raises text-too-long.
  Text read_line(int number);
  // The same for a reader that passes over a line too long to be a text.
  WholeLine read_whole_line(int number);
  // The field rule.
  Field read_field(int number);
  // The same, the field put in `text`, which keeps its room: a reader of
  // many fields makes no new text for each.
  FieldEnd read_field(int number, Text& text);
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
  // The owner and permission bits of the open file.
  FileOwner owner_of(int number);

  // Deletes every ordinary file that matches the DOS pattern.
  void delete_files(const Text& pattern);
  void make_directory(const Text& path);

  // From now on files opened for output or replace are staged; nullptr ends
  // it. Files opened before are not affected.
  void stage_writes(Staging* staging) { staging_ = staging; }

  // Each file replaced (or staged) that lost its owner, once each.
  const std::vector<OwnerNotKept>& owners_not_kept() const { return owners_not_kept_; }
  // Staged files that never took their targets' places lost nothing.
  void forget_owners_not_kept() { owners_not_kept_.clear(); }

  // A failure of the open file, named as the file is.
  Error failure_on(int number, ErrorKind kind, const std::string& action,
                   const std::string& reason);

  const DosPaths& paths() const { return paths_; }
  // The host file that open_file would open for the name.
  std::string host_path(const Text& name) const;

 private:
  struct Open;
  Open& opened(int number);
  Open& reading(int number);
  Open& writing(int number);
  // The state of the last file closed, emptied, for the next one to open;
  // a new one when there is none.
  std::unique_ptr<Open> unused_open();
  void keep_for_reuse(std::unique_ptr<Open> file);
  // Opens the host file of `file`, whose names are set.
  std::unique_ptr<Open> open_new(std::unique_ptr<Open> file, FileMode mode);
  // The same for a file that replaces its target_path.
  std::unique_ptr<Open> open_replacement(std::unique_ptr<Open> file, bool extend);
  // Raises the failure of the open file, named.
  [[noreturn]] static void fail(Open& file, ErrorKind kind, const std::string& action,
                                const std::string& reason);
  // The bytes a run of bytes stops at.
  using StopBytes = std::array<bool, 256>;
  static constexpr StopBytes stop_bytes(std::string_view bytes) {
    StopBytes stops{};
    for (const char c : bytes)
      stops[static_cast<unsigned char>(c)] = true;
    return stops;
  }
  // The bytes of the current block from the read position up to the first
  // of `stops`, or to the block's end; none at the end of the data.
  std::string_view run_before(Open& file, const StopBytes& stops);
  // Appends the run to the text and reads past it; a text that would grow
  // beyond the limit raises text-too-long.
  static void take(Open& file, Text& text, std::string_view run);
  void commit(Open& file);
  // An extended file keeps the old bytes past where its new text ends.
  void keep_rest_of_extended(Open& file);
  void commit_staged(Open& file);
  void drop_replacement(Open& file);
  void note_owner_not_kept(const Open& file);
  int next_byte(Open& file);  // -1 at the end of the data
  int peek_byte(Open& file);
  // The next block, once the current one is used up; false at the end of
  // the data.
  bool read_block(Open& file);
  void write_bytes(Open& file, const char* data, std::size_t n);

  FileSystem& fs_;
  DosPaths paths_;
  Staging* staging_ = nullptr;
  std::vector<OwnerNotKept> owners_not_kept_;
  std::array<std::unique_ptr<Open>, max_file_number + 1> open_;
  std::unique_ptr<Open> spare_;
};

}  // namespace quibol
