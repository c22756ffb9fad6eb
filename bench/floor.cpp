// quibol-bench-floor close|close-nosync|close-staged|list|read: the least
// that the period close, the players list and quibol-check have to ask of
// the system, to
// measure QUIBOL's operations against. Run like quibol: in the home
// directory, with QUIBOL_DRIVE_C naming drive C.
//
// For every player of the index:
//   close         open the record, read it in 128-byte blocks, close it; write
//                 a temporary file beside it with one write per value and per
//                 line end, give it the record's permission bits, fsync it,
//                 rename it over the record; then once more for the winner's
//                 award and a bulletin of the winner bulletin's size
//   close-nosync  the same without the fsync
//   close-staged  the close as one durable transaction: open the record, read
//                 it in 128-byte blocks, close it; write its new content to a
//                 new staged file beside it in one write and give it the
//                 record's permission bits; then the award and the bulletin
//                 staged the same way, one sync of the file system, a journal
//                 renamed into place and the directory synced, every staged
//                 file renamed over its record, the directory synced, the
//                 journal removed and the directory synced
//   list          open the record, read it in 128-byte blocks, close it; one
//                 write per value and per line end into PLAYERS.LST (empty
//                 values are not written at all)
//   read          list the data directory once; then open the record, read
//                 it to its end in 128-byte blocks, close it: the least a
//                 look at the board that changes nothing asks
//
// It knows nothing of DOS paths beyond the drive letter, of case, of the
// field rule or of numbers: the files are those the generator wrote.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

constexpr std::size_t block_size = 128;

// A file read in 128-byte blocks, line by line up to each CR LF.
class Input {
 public:
  explicit Input(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      fail(path);
  }
  ~Input() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  int fd() const { return fd_; }

  bool at_end() { return !has_byte(); }

  std::string read_line() {
    std::string line;
    while (has_byte()) {
      const char c = block_[position_++];
      if (c == '\r') {
        if (has_byte() && block_[position_] == '\n')
          ++position_;
        return line;
      }
      line += c;
    }
    return line;
  }

  void close() {
    if (::close(fd_) != 0)
      fail(path_);
    fd_ = -1;
  }

 private:
  bool has_byte() {
    if (position_ < length_)
      return true;
    const ssize_t n = ::read(fd_, block_, block_size);
    if (n < 0)
      fail(path_);
    position_ = 0;
    length_ = static_cast<std::size_t>(n);
    return length_ > 0;
  }

  std::string path_;
  int fd_ = -1;
  char block_[block_size];
  std::size_t position_ = 0;
  std::size_t length_ = 0;
};

// One system write, as QUIBOL makes one for each value and each line end.
void put(int fd, const std::string& text, const std::string& path) {
  if (text.empty())
    return;
  const ssize_t n = ::write(fd, text.data(), text.size());
  if (n != static_cast<ssize_t>(text.size()))
    fail(path);
}

void put_line(int fd, const std::string& text, const std::string& path) {
  put(fd, text, path);
  put(fd, "\r\n", path);
}

constexpr int record_lines = 15;
using Record = std::array<std::string, record_lines>;

// The host path of the data directory in configuration line 1.
std::string host_directory(const std::string& dos_path) {
  std::string path = dos_path;
  std::string root;
  if (path.size() >= 2 && path[1] == ':') {
    const char name[] = {'Q', 'U', 'I', 'B', 'O', 'L', '_',
                         'D', 'R', 'I', 'V', 'E', '_', static_cast<char>(path[0] & ~0x20),
                         '\0'};
    const char* drive = std::getenv(name);
    root = drive ? drive : "";
    path.erase(0, 2);
  }
  for (char& c : path)
    if (c == '\\')
      c = '/';
  return root + path;
}

std::string read_data_directory() {
  Input config("QUIBOL.CFG");
  std::string data_directory;
  for (int n = 0; n < 6; ++n) {
    const std::string line = config.read_line();
    if (n == 0)
      data_directory = line;
  }
  config.close();
  return host_directory(data_directory);
}

Record read_record(const std::string& path, mode_t* mode) {
  Input input(path);
  if (mode) {
    struct stat status {};
    if (::fstat(input.fd(), &status) != 0)
      fail(path);
    *mode = status.st_mode & 07777;
  }
  Record record;
  for (std::string& line : record)
    line = input.read_line();
  input.close();
  return record;
}

void reset_record(const std::string& path, const std::string& temporary, bool flush) {
  mode_t mode = 0;
  const Record record = read_record(path, &mode);
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0)
    fail(temporary);
  if (::fchmod(out, mode) != 0)
    fail(temporary);
  for (int n = 0; n < 3; ++n)
    put_line(out, record[n], temporary);
  for (int n = 3; n < 13; ++n)
    put_line(out, "0", temporary);
  put_line(out, record[13], temporary);
  put_line(out, "0", temporary);
  if (flush && ::fsync(out) != 0)
    fail(temporary);
  if (::close(out) != 0)
    fail(temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0)
    fail(path);
}

void write_bulletin(const std::string& path) {
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0)
    fail(path);
  const std::string line = "@0E@              Times@0F@ 1 @0E@Number was Matched @08@....... 12";
  for (int n = 0; n < 26; ++n)
    put_line(out, line, path);
  if (::close(out) != 0)
    fail(path);
}

void period_close(bool flush) {
  const std::string directory = read_data_directory();
  const std::string temporary = directory + "QUIBOL.$$$";
  Input index(directory + "QUIBOL.IDX");
  std::string first_id;
  while (!index.at_end()) {
    const std::string id = index.read_line();
    if (first_id.empty())
      first_id = id;
    reset_record(directory + id + ".DAT", temporary, flush);
  }
  index.close();
  if (!first_id.empty())
    reset_record(directory + first_id + ".DAT", temporary, flush);
  write_bulletin(directory + "QUIBOL.BUL");
}

// The new content of a record whose period is over, in one text.
std::string reset_text(const Record& record) {
  std::string text;
  for (int n = 0; n < 3; ++n)
    text += record[n] + "\r\n";
  for (int n = 3; n < 13; ++n)
    text += "0\r\n";
  return text + record[13] + "\r\n0\r\n";
}

void stage(const std::string& path, const std::string& text, mode_t mode) {
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0)
    fail(path);
  if (::write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    fail(path);
  if (::fchmod(out, mode) != 0 || ::close(out) != 0)
    fail(path);
}

void sync_directory(int fd, const std::string& directory) {
  if (::fsync(fd) != 0)
    fail(directory);
}

void staged_close() {
  const std::string directory = read_data_directory();
  const std::string staged = directory + "~STAGED-";
  std::string first_id;
  {
    Input index(directory + "QUIBOL.IDX");
    while (!index.at_end()) {
      const std::string id = index.read_line();
      if (first_id.empty())
        first_id = id;
      mode_t mode = 0;
      const Record record = read_record(directory + id + ".DAT", &mode);
      stage(staged + id + ".DAT", reset_text(record), mode);
    }
    index.close();
  }
  if (!first_id.empty()) {
    const std::string award = staged + first_id + ".DAT";
    if (::unlink(award.c_str()) != 0)
      fail(award);
    mode_t mode = 0;
    stage(award, reset_text(read_record(directory + first_id + ".DAT", &mode)), mode);
  }
  std::string bulletin;
  const std::string line = "@0E@              Times@0F@ 1 @0E@Number was Matched @08@....... 12";
  for (int n = 0; n < 26; ++n)
    bulletin += line + "\r\n";
  stage(staged + "QUIBOL.BUL", bulletin, 0644);
  stage(directory + "~JOURNAL.TMP", "QUIBOL CLOSE\r\n", 0644);

  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    fail(directory);
  if (::syncfs(fd) != 0)
    fail(directory);
  const std::string journal = directory + "~JOURNAL.JNL";
  if (::rename((directory + "~JOURNAL.TMP").c_str(), journal.c_str()) != 0)
    fail(journal);
  sync_directory(fd, directory);
  Input index(directory + "QUIBOL.IDX");
  while (!index.at_end()) {
    const std::string name = index.read_line() + ".DAT";
    if (::rename((staged + name).c_str(), (directory + name).c_str()) != 0)
      fail(directory + name);
  }
  index.close();
  if (::rename((staged + "QUIBOL.BUL").c_str(), (directory + "QUIBOL.BUL").c_str()) != 0)
    fail(directory + "QUIBOL.BUL");
  sync_directory(fd, directory);
  if (::unlink(journal.c_str()) != 0)
    fail(journal);
  sync_directory(fd, directory);
  ::close(fd);
}

constexpr std::array<const char*, 14> labels = {
    "User's Name .............. ", "User's Alias ............. ", "Banked Time .............. ",
    "Times Played ............. ", "Dollars Spent ............ ", "Dollars Won .............. ",
    "Times Lost ............... ", "One Match ................ ", "Two Matches .............. ",
    "Three Matches ............ ", "Four Matches ............. ", "Five Matches ............. ",
    "Six Matches .............. ", "Bytes Banked ............. ",
};

void players_list() {
  const std::string directory = read_data_directory();
  const std::string list_path = directory + "PLAYERS.LST";
  Input index(directory + "QUIBOL.IDX");
  const int out = ::open(list_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0)
    fail(list_path);
  const std::string rule(45, '=');
  while (!index.at_end()) {
    const Record record = read_record(directory + index.read_line() + ".DAT", nullptr);
    for (std::size_t n = 0; n < labels.size(); ++n)
      put_line(out, labels[n] + record[n], list_path);
    put_line(out, "Reserved for Future Use.", list_path);
    put_line(out, rule, list_path);
    put_line(out, "", list_path);
  }
  index.close();
  if (::close(out) != 0)
    fail(list_path);
}

void read_board() {
  const std::string directory = read_data_directory();
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr)
    fail(directory);
  std::size_t names = 0;
  while (::readdir(listing) != nullptr)
    ++names;
  ::closedir(listing);
  Input index(directory + "QUIBOL.IDX");
  std::size_t bytes = 0;
  while (!index.at_end()) {
    const std::string path = directory + index.read_line() + ".DAT";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      fail(path);
    char block[block_size];
    for (ssize_t n; (n = ::read(fd, block, block_size)) != 0;) {
      if (n < 0)
        fail(path);
      bytes += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  index.close();
  if (names == 0 || bytes == 0)
    throw std::runtime_error("nothing was read");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 2 ? argv[1] : "";
  try {
    if (what == "close") {
      period_close(true);
    } else if (what == "close-nosync") {
      period_close(false);
    } else if (what == "close-staged") {
      staged_close();
    } else if (what == "list") {
      players_list();
    } else if (what == "read") {
      read_board();
    } else {
      std::fprintf(stderr, "Usage: %s close|close-nosync|close-staged|list|read\n", argv[0]);
      return 2;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
