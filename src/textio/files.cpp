#include "textio/files.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "base/upper_case.h"
#include "host/failure.h"
#include "textio/dos_names.h"

namespace quibol {

namespace {

constexpr char end_of_data = 26;
constexpr std::uint64_t append_search_span = 256;

// A name as open_file and make_directory use it: at most 255 bytes, a-z as
// capitals, so that the files the program creates have DOS's spelling.
void put_dos_name(const Text& name, Text& dos) {
  dos.assign(name, 0, max_name_length);
  for (char& c : dos)
    c = upper_ascii(c);
}

Text dos_name(const Text& name) {
  Text dos;
  put_dos_name(name, dos);
  return dos;
}

// A failure on a name, told by the whole DOS name. Where the name was cut to
// 255 bytes the cut name is nobody's: what the sysop must see is the name he
// gave and why it failed.
Error named_failure(Error& error, const Text& given, const Text& used) {
  if (given.size() <= max_name_length)
    return error.named(used);
  Text whole = given;
  for (char& c : whole)
    c = upper_ascii(c);
  return Error(error.kind(), error.detail())
      .doing(error.action().empty() ? "open" : error.action())
      .named(whole)
      .because("path too long: DOS takes at most " + std::to_string(max_name_length) +
               " characters");
}

// Up to `length` bytes of the file from `from`: fewer where it ends sooner.
std::string read_span(HostFile& file, std::uint64_t from, std::size_t length) {
  file.seek(from);
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = file.read(bytes.data() + got, bytes.size() - got);
    if (n == 0)
      break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

// Where appended text goes: over the first byte 26 of the last 256 bytes,
// else at the end.
std::uint64_t append_position(HostFile& file) {
  const std::uint64_t size = file.size();
  const std::uint64_t start = size > append_search_span ? size - append_search_span : 0;
  const auto mark =
      read_span(file, start, static_cast<std::size_t>(size - start)).find(end_of_data);
  return mark != std::string::npos ? start + mark : size;
}

// Bytes of `from`, from `start` to `end`, passed to `put` a block at a
// time: a file of any size costs one block of memory.
template <typename Put>
void copy_span(HostFile& from, std::uint64_t start, std::uint64_t end, const Put& put) {
  constexpr std::size_t block = 64 * 1024;
  std::string bytes;
  for (std::uint64_t at = start; at < end;) {
    bytes = read_span(from, at, static_cast<std::size_t>(std::min<std::uint64_t>(block, end - at)));
    if (bytes.empty())
      return;
    put(bytes);
    at += bytes.size();
  }
}

}  // namespace

struct Files::Open {
  FileMode mode = FileMode::input;
  Text dos_name;  // as the program named it
  std::unique_ptr<HostFile> file;
  // The file the bytes go to; for a replacement, the temporary file.
  std::string host_path;

  // Input: the current 128-byte block.
  std::array<char, input_block_size> block{};
  std::size_t block_length = 0;
  std::size_t block_next = 0;
  bool data_ended = false;

  // Output: where the next byte goes.
  std::uint64_t position = 0;

  // Replacement: the file it replaces, and what the new file keeps of it
  // when it existed.
  std::string target_path;
  std::optional<FileOwner> target_owner;
  // Extending: the size the file had. What the new text does not reach of
  // it stays, as an append in place would leave it.
  std::optional<std::uint64_t> extended_size;

  // A staged replacement: where it is staged, and the bytes written so far.
  Staging* staging = nullptr;
  std::string pending;

  // Every member as a new Open has it, the file closed; the names keep the
  // room they had, so that the next file costs no allocation for them.
  void reset() {
    mode = FileMode::input;
    dos_name.clear();
    file.reset();
    host_path.clear();
    block_length = 0;
    block_next = 0;
    data_ended = false;
    position = 0;
    target_path.clear();
    target_owner.reset();
    extended_size.reset();
    staging = nullptr;
    pending.clear();
  }
};

inline int Files::peek_byte(Open& file) {
  if (file.block_next == file.block_length && !read_block(file))
    return -1;
  return static_cast<unsigned char>(file.block[file.block_next]);
}

inline void Files::take(Open& file, Text& text, std::string_view run) {
  if (text.size() + run.size() > max_text_length)
    fail(file, ErrorKind::text_too_long, "read", "a line longer than 32,750 bytes");
  text.append(run);
  file.block_next += run.size();
}

inline int Files::next_byte(Open& file) {
  const int byte = peek_byte(file);
  if (byte >= 0)
    ++file.block_next;
  return byte;
}

std::string directory_of(const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  return slash == std::string::npos ? std::string("./") : host_path.substr(0, slash + 1);
}

Files::Files(FileSystem& fs, DosPaths paths) : fs_(fs), paths_(paths) {}

Files::~Files() {
  close_all();
}

namespace {

[[noreturn]] void refuse_number(ErrorKind kind, int number, const char* why) {
  raise(kind, "file #" + std::to_string(number) + why);
}

}  // namespace

Files::Open& Files::opened(int number) {
  if (number < 1 || number > max_file_number || !open_[number])
    refuse_number(ErrorKind::bad_file_number, number, " is not open");
  return *open_[number];
}

Files::Open& Files::reading(int number) {
  Open& file = opened(number);
  if (file.mode != FileMode::input)
    refuse_number(ErrorKind::bad_file_mode, number, " is not open for input");
  return file;
}

Files::Open& Files::writing(int number) {
  Open& file = opened(number);
  if (file.mode == FileMode::input)
    refuse_number(ErrorKind::bad_file_mode, number, " is open for input");
  return file;
}

void Files::open_file(int number, const Text& name, FileMode mode) {
  std::unique_ptr<Open> file = unused_open();
  const Text& dos = file->dos_name;
  put_dos_name(name, file->dos_name);
  if (dos.empty() || has_wildcard(dos))
    raise(ErrorKind::bad_file_name, "\"" + dos + "\"");
  if (number < 1 || number > max_file_number) {
    raise(ErrorKind::bad_file_number, "file #" + std::to_string(number));
  }
  if (open_[number])
    raise(ErrorKind::file_already_open, "file #" + std::to_string(number));

  try {
    paths_.to_host(dos, file->host_path);
    open_[number] = open_new(std::move(file), mode);
  } catch (Error& error) {
    // `dos` went with the state of the file that the failed open dropped.
    throw named_failure(error, name, dos_name(name));
  }
}

std::unique_ptr<Files::Open> Files::unused_open() {
  if (spare_)
    return std::move(spare_);
  return std::make_unique<Open>();
}

void Files::keep_for_reuse(std::unique_ptr<Open> file) {
  file->reset();
  spare_ = std::move(file);
}

std::unique_ptr<Files::Open> Files::open_new(std::unique_ptr<Open> file, FileMode mode) {
  if (mode == FileMode::replace || mode == FileMode::extend ||
      (mode == FileMode::output && staging_)) {
    file->target_path.swap(file->host_path);
    return open_replacement(std::move(file), mode == FileMode::extend);
  }
  file->mode = mode;
  switch (mode) {
    case FileMode::input:
      file->file = fs_.open(file->host_path, OpenHow::read);
      break;
    case FileMode::output:
      file->file = fs_.open(file->host_path, OpenHow::write);
      break;
    case FileMode::append:
      file->file = fs_.open(file->host_path, OpenHow::update);
      file->position = append_position(*file->file);
      file->file->seek(file->position);
      break;
    case FileMode::replace:
    case FileMode::extend:
      break;
  }
  return file;
}

// The file being replaced is refused exactly as output would refuse it,
// before anything is created; its new content then goes to a new temporary
// file beside it, or waits in memory for the staged file. Extending, the new
// content starts with the old one up to where append would write.
std::unique_ptr<Files::Open> Files::open_replacement(std::unique_ptr<Open> file, bool extend) {
  file->mode = FileMode::replace;
  const std::string& target = file->target_path;
  try {
    // Opened for writing and closed again at once, without a byte cut.
    file->target_owner = fs_.open(target, OpenHow::modify)->owner();
  } catch (const Error& error) {
    // A file not there yet is made as new files are.
    if (error.kind() != ErrorKind::file_not_found)
      throw;
  }
  file->staging = staging_;
  if (!staging_) {
    file->host_path = directory_of(target) + temporary_file_name(fs_.random_number());
    file->file = fs_.open(file->host_path, OpenHow::create_new);
  }
  if (extend && file->target_owner) {
    try {
      const std::unique_ptr<HostFile> old = fs_.open(target, OpenHow::read);
      file->extended_size = old->size();
      copy_span(*old, 0, append_position(*old),
                [&](const std::string& bytes) { write_bytes(*file, bytes.data(), bytes.size()); });
    } catch (const Error&) {
      drop_replacement(*file);
      throw;
    }
  }
  return file;
}

void Files::keep_rest_of_extended(Open& file) {
  if (!file.extended_size || *file.extended_size <= file.position)
    return;
  const std::unique_ptr<HostFile> old = fs_.open(file.target_path, OpenHow::read);
  copy_span(*old, file.position, *file.extended_size,
            [&](const std::string& bytes) { write_bytes(file, bytes.data(), bytes.size()); });
}

void Files::commit(Open& file) {
  bool owner_kept = true;
  try {
    keep_rest_of_extended(file);
    if (file.target_owner)
      owner_kept = file.file->set_owner(*file.target_owner);
    file.file->sync();
    file.file.reset();
    fs_.rename(file.host_path, file.target_path);
  } catch (const Error&) {
    drop_replacement(file);
    throw;
  }
  if (!owner_kept)
    note_owner_not_kept(file);
  fs_.sync_directory(directory_of(file.target_path));
}

void Files::note_owner_not_kept(const Open& file) {
  const bool noted =
      std::any_of(owners_not_kept_.begin(), owners_not_kept_.end(),
                  [&](const OwnerNotKept& lost) { return lost.dos_name == file.dos_name; });
  if (!noted)
    owners_not_kept_.push_back({file.dos_name, file.target_owner->user});
}

void Files::commit_staged(Open& file) {
  try {
    keep_rest_of_extended(file);
    // The same file may be staged twice (an id listed twice in the index):
    // each staging has a name of its own, and the later one takes the
    // target's place after the earlier.
    const std::string staged = file.staging->staged_path(file.target_path);
    file.host_path = staged;
    file.file = fs_.open(staged, OpenHow::create_new);
    const std::string bytes = std::move(file.pending);
    write_bytes(file, bytes.data(), bytes.size());
    if (file.target_owner && !file.file->set_owner(*file.target_owner))
      note_owner_not_kept(file);
    file.staging->add(*file.file);
    file.file.reset();
  } catch (const Error&) {
    drop_replacement(file);
    file.staging->failed();
    throw;
  }
}

void Files::drop_replacement(Open& file) {
  file.file.reset();
  if (file.host_path.empty())
    return;
  try {
    fs_.remove_file(file.host_path);
  } catch (const Error&) {
    // The next run takes it away with the other temporary files.
  }
}

void Files::fail(Open& file, ErrorKind kind, const std::string& action, const std::string& reason) {
  raise(failure(kind, action, file.host_path, reason).named(file.dos_name));
}

Error Files::failure_on(int number, ErrorKind kind, const std::string& action,
                        const std::string& reason) {
  Open& file = opened(number);
  return failure(kind, action, file.host_path, reason).named(file.dos_name);
}

std::string_view Files::run_before(Open& file, const StopBytes& stop_at) {
  if (peek_byte(file) < 0)
    return {};
  const char* begin = file.block.data() + file.block_next;
  const char* end = file.block.data() + file.block_length;
  const char* stop = begin;
  while (stop < end && !stop_at[static_cast<unsigned char>(*stop)])
    ++stop;
  return {begin, static_cast<std::size_t>(stop - begin)};
}

bool Files::read_block(Open& file) {
  if (file.data_ended)
    return false;
  try {
    file.block_length = file.file->read(file.block.data(), input_block_size);
  } catch (Error& error) {
    error.named(file.dos_name);
    throw;
  }
  file.block_next = 0;
  file.data_ended = file.block_length == 0;
  return !file.data_ended;
}

void Files::write_bytes(Open& file, const char* data, std::size_t n) {
  if (file.staging && !file.file) {
    file.pending.append(data, n);
    file.position += n;
    return;
  }
  std::size_t written = 0;
  try {
    written = file.file->write(data, n);
  } catch (Error& error) {
    error.named(file.dos_name);
    throw;
  }
  file.position += written;
  if (written < n)
    fail(file, ErrorKind::disk_full, "write", "the disk is full");
}

void Files::write_text(int number, const Text& text) {
  write_bytes(writing(number), text.data(), text.size());
}

void Files::write_line_end(int number) {
  write_bytes(writing(number), "\r\n", 2);
}

Text Files::read_line(int number) {
  WholeLine line = read_whole_line(number);
  if (line.over_limit)
    fail(*open_[number], ErrorKind::text_too_long, "read", "a line longer than 32,750 bytes");
  return std::move(line.text);
}

WholeLine Files::read_whole_line(int number) {
  Open& file = reading(number);
  int byte = peek_byte(file);
  if (byte < 0 || byte == end_of_data)
    fail(file, ErrorKind::input_past_end, "read", "too few lines");
  WholeLine line;
  for (;;) {
    static constexpr StopBytes line_ends = stop_bytes("\r\x1a");
    const std::string_view run = run_before(file, line_ends);
    line.over_limit = line.over_limit || line.text.size() + run.size() > max_text_length;
    if (!line.over_limit)
      line.text.append(run);
    file.block_next += run.size();
    byte = peek_byte(file);
    // A byte 26 stays where it is and so ends the data for every later read.
    if (byte < 0 || byte == end_of_data)
      break;
    if (byte == '\r') {
      next_byte(file);
      if (peek_byte(file) == '\n')
        next_byte(file);
      break;
    }
  }
  if (line.over_limit)
    line.text.clear();
  return line;
}

Field Files::read_field(int number) {
  Field field;
  field.at_line_end = read_field(number, field.text).at_line_end;
  return field;
}

FieldEnd Files::read_field(int number, Text& text) {
  Open& file = reading(number);
  text.clear();
  while (peek_byte(file) == ' ')
    next_byte(file);
  int byte = peek_byte(file);
  if (byte < 0 || byte == end_of_data)
    fail(file, ErrorKind::input_past_end, "read", "too few lines");

  FieldEnd field;
  if (byte == '"') {
    field.quoted = true;
    next_byte(file);
    // Everything up to the closing quote is the field: CR, LF, comma and
    // byte 26 included.
    for (;;) {
      static constexpr StopBytes quote = stop_bytes("\"");
      take(file, text, run_before(file, quote));
      byte = peek_byte(file);
      if (byte < 0)
        return field;
      if (byte == '"') {
        next_byte(file);
        break;
      }
    }
    for (byte = peek_byte(file); byte == ' ' || byte == '\t' || byte == '\n';
         byte = peek_byte(file)) {
      next_byte(file);
    }
    if (byte == ',') {
      next_byte(file);
      field.at_line_end = false;
    } else if (byte == '\r') {
      next_byte(file);
      if (peek_byte(file) == '\n')
        next_byte(file);
    } else if (byte >= 0 && byte != end_of_data) {
      // Text after the closing quote stays for the next field.
      field.at_line_end = false;
    }
    return field;
  }

  static constexpr StopBytes ends_or_dropped = stop_bytes(",\r\x1a\t\n");
  for (;;) {
    take(file, text, run_before(file, ends_or_dropped));
    byte = peek_byte(file);
    if (byte < 0 || byte == end_of_data)
      return field;
    // The block ended inside the field: the next one goes on with it.
    if (!ends_or_dropped[static_cast<unsigned char>(byte)])
      continue;
    next_byte(file);
    if (byte == ',') {
      field.at_line_end = false;
      return field;
    }
    if (byte == '\r') {
      if (peek_byte(file) == '\n')
        next_byte(file);
      return field;
    }
    // Tabs and LFs are dropped.
  }
}

bool Files::at_end(int number) {
  Open& file = reading(number);
  const int byte = peek_byte(file);
  return byte < 0 || byte == end_of_data;
}

void Files::close_file(int number) {
  if (!is_open(number))
    return;
  // The number is free again whatever happens below.
  std::unique_ptr<Open> file = std::move(open_[number]);
  try {
    switch (file->mode) {
      case FileMode::output:
        file->file->truncate(file->position);
        break;
      case FileMode::replace:
      case FileMode::extend:
        if (file->staging)
          commit_staged(*file);
        else
          commit(*file);
        break;
      case FileMode::input:
      case FileMode::append:
        break;
    }
  } catch (Error& error) {
    error.named(file->dos_name);
    throw;
  }
  keep_for_reuse(std::move(file));
}

void Files::abandon_file(int number) {
  if (!is_open(number))
    return;
  std::unique_ptr<Open> file = std::move(open_[number]);
  if (file->mode == FileMode::replace)
    drop_replacement(*file);
  keep_for_reuse(std::move(file));
}

void Files::close_all() {
  for (int number = 1; number <= max_file_number; ++number) {
    if (!open_[number])
      continue;
    if (open_[number]->mode == FileMode::replace) {
      abandon_file(number);
      continue;
    }
    try {
      close_file(number);
    } catch (const Error&) {
      // The file is closed as it stands; see the declaration.
    }
  }
}

FileOwner Files::owner_of(int number) {
  Open& file = opened(number);
  try {
    return file.file->owner();
  } catch (Error& error) {
    error.named(file.dos_name);
    throw;
  }
}

bool Files::is_open(int number) const {
  return number >= 1 && number <= max_file_number && open_[number] != nullptr;
}

void Files::delete_files(const Text& pattern) {
  if (pattern.empty())
    raise(ErrorKind::illegal_argument, "empty delete pattern");
  Text full = pattern.substr(0, max_name_length);
  if (full.back() == ':' || full.back() == '\\' || full.back() == '/')
    full += "*.*";

  const DosPaths::Split split = DosPaths::split_last(full);
  const std::string directory = split.directory.empty() ? "." : paths_.to_host(split.directory);
  std::vector<std::string> found;
  for (const DirEntry& entry : fs_.list(directory)) {
    // Hidden files (the host's dot-files) and directories are not searched.
    if (entry.type == EntryType::file && !is_hidden(entry.name) &&
        dos_name_matches(split.name, entry.name)) {
      found.push_back(entry.name);
    }
  }
  if (found.empty())
    raise(ErrorKind::file_not_found, "no file matches " + full);
  std::sort(found.begin(), found.end());
  const std::string prefix = directory.back() == '/' ? directory : directory + "/";
  for (const std::string& name : found)
    fs_.remove_file(prefix + name);
}

std::string Files::host_path(const Text& name) const {
  return paths_.to_host(dos_name(name));
}

void Files::make_directory(const Text& path) {
  const Text dos = dos_name(path);
  if (dos.empty() || has_wildcard(dos))
    raise(ErrorKind::path_not_found, "\"" + dos + "\"");
  try {
    fs_.make_directory(paths_.to_host(dos));
  } catch (Error& error) {
    throw named_failure(error, path, dos);
  }
}

}  // namespace quibol
