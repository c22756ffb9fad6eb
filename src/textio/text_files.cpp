#include "textio/text_files.h"

#include <algorithm>

#include "base/error.h"
#include "base/file_names.h"
#include "base/upper_case.h"
#include "host/failure.h"
#include "textio/dos_names.h"

namespace quibol {

namespace {

constexpr char end_of_data = 26;
constexpr std::uint64_t append_search_span = 256;

// A name as the program opens it: a-z as capitals, so that the files the
// program makes have DOS's spelling.
DosPath dos_name(const DosPath& given) {
  std::string name = given.text();
  for (char& c : name)
    c = upper_ascii(c);
  return DosPath(std::move(name));
}

// The name DOS opens: its first 255 bytes.
std::string cut_name(const DosPath& name) {
  return name.text().substr(0, max_name_length);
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

// The failure of a host call, named by the file's DOS path.
template <typename Call>
auto named_call(const NamedPath& path, const Call& call) {
  try {
    return call();
  } catch (Error& error) {
    error.named(path.dos);
    throw;
  }
}

}  // namespace

void copy_span(HostFile& from, std::uint64_t start, std::uint64_t end,
               const std::function<void(const std::string&)>& put) {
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

// ------------------------------------------------------------- InputFile

InputFile::InputFile(std::unique_ptr<HostFile> file, NamedPath path)
    : file_(std::move(file)), path_(std::move(path)) {}

Error InputFile::failure(ErrorKind kind, const std::string& action,
                         const std::string& reason) const {
  return quibol::failure(kind, action, path_.host.text(), reason).named(path_.dos);
}

void InputFile::fail(ErrorKind kind, const std::string& action, const std::string& reason) const {
  raise(failure(kind, action, reason));
}

bool InputFile::read_block() {
  if (data_ended_)
    return false;
  block_length_ = named_call(path_, [&] { return file_->read(block_.data(), input_block_size); });
  block_next_ = 0;
  data_ended_ = block_length_ == 0;
  return !data_ended_;
}

inline int InputFile::peek_byte() {
  if (block_next_ == block_length_ && !read_block())
    return -1;
  return static_cast<unsigned char>(block_[block_next_]);
}

inline int InputFile::next_byte() {
  const int byte = peek_byte();
  if (byte >= 0)
    ++block_next_;
  return byte;
}

std::string_view InputFile::run_before(const StopBytes& stops) {
  if (peek_byte() < 0)
    return {};
  const char* begin = block_.data() + block_next_;
  const char* end = block_.data() + block_length_;
  const char* stop = begin;
  while (stop < end && !stops[static_cast<unsigned char>(*stop)])
    ++stop;
  return {begin, static_cast<std::size_t>(stop - begin)};
}

inline void InputFile::take(Text& text, std::string_view run) {
  if (text.size() + run.size() > max_text_length)
    fail(ErrorKind::text_too_long, "read", "a line longer than 32,750 bytes");
  text.append(run);
  block_next_ += run.size();
}

Text InputFile::read_line() {
  WholeLine line = read_whole_line();
  if (line.over_limit)
    fail(ErrorKind::text_too_long, "read", "a line longer than 32,750 bytes");
  return std::move(line.text);
}

WholeLine InputFile::read_whole_line() {
  int byte = peek_byte();
  if (byte < 0 || byte == end_of_data)
    fail(ErrorKind::input_past_end, "read", "too few lines");
  WholeLine line;
  for (;;) {
    static constexpr StopBytes line_ends = stop_bytes("\r\x1a");
    const std::string_view run = run_before(line_ends);
    line.over_limit = line.over_limit || line.text.size() + run.size() > max_text_length;
    if (!line.over_limit)
      line.text.append(run);
    block_next_ += run.size();
    byte = peek_byte();
    // A byte 26 stays where it is and so ends the data for every later read.
    if (byte < 0 || byte == end_of_data)
      break;
    if (byte == '\r') {
      next_byte();
      if (peek_byte() == '\n')
        next_byte();
      break;
    }
  }
  if (line.over_limit)
    line.text.clear();
  return line;
}

void InputFile::end_quoted_field(FieldEnd& field) {
  int byte = peek_byte();
  for (; byte == ' ' || byte == '\t' || byte == '\n'; byte = peek_byte())
    next_byte();
  if (byte == ',') {
    next_byte();
    field.at_line_end = false;
  } else if (byte == '\r') {
    next_byte();
    if (peek_byte() == '\n')
      next_byte();
  } else if (byte >= 0 && byte != end_of_data) {
    // Text after the closing quote stays for the next field.
    field.at_line_end = false;
  }
}

FieldEnd InputFile::read_field(Text& text) {
  text.clear();
  while (peek_byte() == ' ')
    next_byte();
  int byte = peek_byte();
  if (byte < 0 || byte == end_of_data)
    fail(ErrorKind::input_past_end, "read", "too few lines");

  FieldEnd field;
  if (byte == '"') {
    field.quoted = true;
    next_byte();
    // Everything up to the closing quote is the field: CR, LF, comma and
    // byte 26 included; without a closing quote, the rest of the data.
    for (;;) {
      static constexpr StopBytes quote = stop_bytes("\"");
      take(text, run_before(quote));
      byte = peek_byte();
      if (byte < 0)
        return field;
      if (byte == '"') {
        next_byte();
        break;
      }
    }
    end_quoted_field(field);
    return field;
  }

  static constexpr StopBytes ends_or_dropped = stop_bytes(",\r\x1a\t\n");
  for (;;) {
    take(text, run_before(ends_or_dropped));
    byte = peek_byte();
    if (byte < 0 || byte == end_of_data)
      return field;
    // The block ended inside the field: the next one goes on with it.
    if (!ends_or_dropped[static_cast<unsigned char>(byte)])
      continue;
    next_byte();
    if (byte == ',') {
      field.at_line_end = false;
      return field;
    }
    if (byte == '\r') {
      if (peek_byte() == '\n')
        next_byte();
      return field;
    }
    // Tabs and LFs are dropped.
  }
}

bool InputFile::at_end() {
  const int byte = peek_byte();
  return byte < 0 || byte == end_of_data;
}

FileOwner InputFile::owner() {
  return named_call(path_, [&] { return file_->owner(); });
}

// ------------------------------------------------------------ written files

WrittenFile::WrittenFile(std::unique_ptr<HostFile> file, NamedPath path, HostPath written_at)
    : file_(std::move(file)), path_(std::move(path)), written_at_(std::move(written_at)) {}

void WrittenFile::write_bytes(const char* data, std::size_t n) {
  const std::size_t written = named_call(path_, [&] { return file_->write(data, n); });
  position_ += written;
  if (written < n) {
    raise(failure(ErrorKind::disk_full, "write", written_at_.text(), "the disk is full")
              .named(path_.dos));
  }
}

OutputFile::OutputFile(std::unique_ptr<HostFile> file, NamedPath path)
    : WrittenFile(std::move(file), path, path.host) {}

void OutputFile::close() {
  named_call(path_, [&] { file_->truncate(position_); });
  file_.reset();
}

Replacement::Replacement(TextFiles& files, std::unique_ptr<HostFile> file, NamedPath target,
                         HostPath written_at, std::optional<FileOwner> target_owner)
    : WrittenFile(std::move(file), std::move(target), std::move(written_at)),
      files_(&files),
      target_owner_(std::move(target_owner)) {}

Replacement::~Replacement() {
  if (!done_ && file_)
    drop();
}

void Replacement::drop() {
  done_ = true;
  file_.reset();
  try {
    files_->fs().remove_file(written_at_.text());
  } catch (const Error&) {
    // The next run takes it away with the other temporary files.
  }
}

void Replacement::keep_rest_of_extended() {
  if (!extended_size_ || *extended_size_ <= position_)
    return;
  const std::unique_ptr<HostFile> old = files_->fs().open(path_.host.text(), OpenHow::read);
  copy_span(*old, position_, *extended_size_,
            [&](const std::string& bytes) { write_bytes(bytes.data(), bytes.size()); });
}

void Replacement::commit() {
  bool owner_kept = true;
  try {
    named_call(path_, [&] {
      keep_rest_of_extended();
      if (target_owner_)
        owner_kept = file_->set_owner(*target_owner_);
      file_->sync();
      file_.reset();
      files_->fs().rename(written_at_.text(), path_.host.text());
    });
  } catch (const Error&) {
    drop();
    throw;
  }
  done_ = true;
  if (!owner_kept)
    files_->note_owner_not_kept({path_.dos, target_owner_->user});
  named_call(path_, [&] { sync_directory(files_->fs(), path_.host.directory().text()); });
}

// ---------------------------------------------------------------- TextFiles

TextFiles::TextFiles(FileSystem& fs, DosPaths paths) : fs_(fs), paths_(std::move(paths)) {}

Error TextFiles::named_failure(const Error& error, const DosPath& given) const {
  if (given.text().size() <= max_name_length) {
    Error named = error;
    return named.named(dos_name(given));
  }
  return Error(error.kind(), error.detail())
      .doing(error.action().empty() ? "open" : error.action())
      .named(dos_name(given))
      .because("path too long: DOS takes at most " + std::to_string(max_name_length) +
               " characters");
}

std::optional<Error> TextFiles::write_refusal(const NamedPath& path, InputFile* open) const {
  const std::optional<Error> refusal =
      fs_.write_refusal(path.host.text(), open ? &open->host_file() : nullptr);
  if (!refusal)
    return std::nullopt;
  return named_failure(*refusal, path.dos);
}

HostPath TextFiles::host_path(const DosPath& given) const {
  return HostPath(paths_.to_host(cut_name(dos_name(given))));
}

NamedPath TextFiles::name(const DosPath& given) const {
  DosPath dos = dos_name(given);
  const std::string_view cut = std::string_view(dos.text()).substr(0, max_name_length);
  if (cut.empty() || has_wildcard(cut))
    raise(ErrorKind::bad_file_name, "\"" + std::string(cut) + "\"");
  // DOS would take the first 255 bytes, which name another file.
  if (dos.text().size() > max_name_length)
    throw named_failure(Error(ErrorKind::path_not_found, dos.text()), given);
  // The name is not cut, then: the host path is the whole name's.
  try {
    HostPath host(paths_.to_host(dos.text()));
    return {std::move(dos), std::move(host)};
  } catch (const Error& error) {
    throw named_failure(error, given);
  }
}

namespace {

// Opens the host file, a failure named by the whole DOS path, cut or not.
std::unique_ptr<HostFile> open_named(const TextFiles& files, const NamedPath& path, OpenHow how) {
  try {
    return files.fs().open(path.host.text(), how);
  } catch (const Error& error) {
    throw files.named_failure(error, path.dos);
  }
}

}  // namespace

InputFile TextFiles::open_input(NamedPath path) {
  std::unique_ptr<HostFile> file = open_named(*this, path, OpenHow::read);
  return InputFile(std::move(file), std::move(path));
}

OutputFile TextFiles::create_output(const NamedPath& path) {
  return OutputFile(open_named(*this, path, OpenHow::write), path);
}

Replacement TextFiles::replace(const NamedPath& target) {
  std::optional<FileOwner> owner;
  try {
    // Opened for writing and closed again at once, without a byte cut.
    owner = open_named(*this, target, OpenHow::modify)->owner();
  } catch (const Error& error) {
    // A file not there yet is made as new files are.
    if (error.kind() != ErrorKind::file_not_found)
      throw;
  }
  const HostPath beside = target.host.directory() / temporary_file_name(fs_.random_number());
  std::unique_ptr<HostFile> file;
  try {
    file = fs_.open(beside.text(), OpenHow::create_new);
  } catch (const Error& error) {
    throw named_failure(error, target.dos);
  }
  return Replacement(*this, std::move(file), target, beside, owner);
}

Replacement TextFiles::extend(const NamedPath& target) {
  Replacement replacement = replace(target);
  if (!replacement.target_owner_)
    return replacement;
  named_call(target, [&] {
    const std::unique_ptr<HostFile> old = fs_.open(target.host.text(), OpenHow::read);
    replacement.extended_size_ = old->size();
    copy_span(*old, 0, append_position(*old),
              [&](const std::string& bytes) { replacement.write_text(bytes); });
  });
  return replacement;
}

void TextFiles::note_owner_not_kept(const OwnerNotKept& lost) {
  const bool noted =
      std::any_of(owners_not_kept_.begin(), owners_not_kept_.end(),
                  [&](const OwnerNotKept& earlier) { return earlier.file == lost.file; });
  if (!noted)
    owners_not_kept_.push_back(lost);
}

void TextFiles::delete_files(const DosPath& given) {
  if (given.empty())
    raise(ErrorKind::illegal_argument, "empty delete pattern");
  std::string pattern = given.text().substr(0, max_name_length);
  if (pattern.back() == ':' || pattern.back() == '\\' || pattern.back() == '/')
    pattern += "*.*";

  const DosPaths::Split split = DosPaths::split_last(pattern);
  const HostPath directory(split.directory.empty() ? "." : paths_.to_host(split.directory));
  std::vector<std::string> found;
  for (const DirEntry& entry : entries_of(fs_, directory.text())) {
    // Hidden files (the host's dot-files) and directories are not searched.
    if (entry.type == EntryType::file && !is_hidden(entry.name) &&
        dos_name_matches(split.name, entry.name)) {
      found.push_back(entry.name);
    }
  }
  if (found.empty())
    raise(ErrorKind::file_not_found, "no file matches " + pattern);
  std::sort(found.begin(), found.end());
  for (const std::string& name : found)
    fs_.remove_file((directory / name).text());
}

void TextFiles::make_directory(const DosPath& given) {
  const std::string cut = cut_name(dos_name(given));
  if (cut.empty() || has_wildcard(cut))
    raise(ErrorKind::path_not_found, "\"" + cut + "\"");
  if (given.text().size() > max_name_length)
    throw named_failure(Error(ErrorKind::path_not_found, given.text()), given);
  try {
    fs_.make_directory(paths_.to_host(cut));
  } catch (const Error& error) {
    throw named_failure(error, given);
  }
}

}  // namespace quibol
