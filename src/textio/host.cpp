// The POSIX host: files, directories, the environment and child processes,
// with every failure reported as the DOS service would have reported it.
#include "textio/host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "textio/error.h"

// POSIX leaves this declaration to the program. It must stand outside the namespace, or it would
// name a different variable from the C library's.
extern char** environ;

namespace quibol {

namespace {

// The directory a path names its last component in.
std::string parent_of(const std::string& path) {
  // Trailing slashes go first, so that "/a/b/" becomes "/a/b" and gives "/a", not "/a/b". A bare
  // "name" gives ".", and "/x" gives "/".
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return trimmed.substr(0, slash);
}

// Follows links and takes any failure of stat as "no". It may overwrite errno, so callers must
// have saved theirs.
bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// DOS's read-only attribute: the owner may not write the file. The kernel
// enforces that for everyone but the superuser, so it is checked here too.
bool is_read_only(const struct stat& status) {
  // Only the owner's bit counts: a file with mode 0466 is read-only here although its group may
  // write it.
  return (status.st_mode & S_IWUSR) == 0;
}

// The kind DOS reports for a failure of the system call, for a call that
// names `path`. A missing name is a missing file when its directory exists
// and a missing path otherwise.
ErrorKind kind_of(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // For "data/x.dat" this gives file_not_found while "data" is a directory, and path_not_found
      // once "data" is missing too.
      return is_directory(parent_of(path)) ? ErrorKind::file_not_found : ErrorKind::path_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrorKind::path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return ErrorKind::access_denied;
    case EMFILE:
    case ENFILE:
      return ErrorKind::too_many_files;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::disk_full;
    case ENOMEM:
      return ErrorKind::out_of_memory;
    // The system gives EBADF when a file opened only for reading is written, or the other way
    // round.
    case EBADF:
      return ErrorKind::bad_file_mode;
    default:
      return ErrorKind::device;
  }
}

// The error number comes in by value because kind_of may call stat, which can change errno before
// the message is built.
[[noreturn]] void raise_errno(int error, const std::string& path, const char* what) {
  raise(kind_of(error, path), std::string(what) + " " + path + ": " + std::strerror(error));
}

// An open file descriptor, closed with the object.
class PosixFile : public HostFile {
 public:
  // Takes over the descriptor. The path serves only error messages and the choice of error kind;
  // no operation here opens it again.
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }
  // A copy would close the same descriptor twice, and the second close could hit an unrelated file
  // that had been given the number since.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::size_t read(char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0)
        return static_cast<std::size_t>(got);
      if (errno != EINTR)
        raise_errno(errno, path_, "read");
    }
  }

  // EINTR means that no byte was taken, so trying again cannot write anything twice. A short count
  // goes back to the caller, who must deal with the rest.
  std::size_t write(const char* data, std::size_t n) override {
    for (;;) {
      const ssize_t put = ::write(fd_, data, n);
      if (put >= 0)
        return static_cast<std::size_t>(put);
      if (errno != EINTR)
        raise_errno(errno, path_, "write");
    }
  }

  // Asks the descriptor, not the path, so the answer holds even if the file has been renamed or
  // removed since it was opened.
  std::uint64_t size() override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
      raise_errno(errno, path_, "size of");
    return static_cast<std::uint64_t>(status.st_size);
  }

  void seek(std::uint64_t position) override {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
      raise_errno(errno, path_, "seek in");
    }
  }

  // The file position does not move. After a cut below it, the next write leaves a gap of zeros
  // unless the caller seeks first. A length past the end grows the file.
  void truncate(std::uint64_t length) override {
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR)
        raise_errno(errno, path_, "cut");
    }
  }

  void sync() override {
    // Files that cannot be synced (a device, a pipe) have nothing to flush.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      raise_errno(errno, path_, "flush");
    }
  }

 private:
  int fd_;
  std::string path_;
};

// The caller owns the handle and must close it. ENOENT is decided here because a missing directory
// is a missing path even when its parent exists, where kind_of would say file_not_found.
DIR* open_directory(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    const int error = errno;
    raise(error == ENOENT ? ErrorKind::path_not_found : kind_of(error, directory),
          "list " + directory + ": " + std::strerror(error));
  }
  return dir;
}

// Holds no data of its own; what belongs to an open file lives in PosixFile. Most failures go
// through raise_errno, and methods that call raise directly do so where DOS's answer differs from
// kind_of's or the message needs its own wording.
class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override {
    // Keeps open files from being inherited by the children that run_program starts.
    int flags = O_CLOEXEC;
    switch (how) {
      case OpenHow::read:
        flags |= O_RDONLY;
        break;
      case OpenHow::write:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
      case OpenHow::update:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenHow::create_new:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    // This has to come before the open: for the superuser the kernel would let O_TRUNC empty a
    // read-only file.
    if (how != OpenHow::read)
      refuse_read_only(path, "open");
    int fd = -1;
    do {
      // New files get 0666 less the umask, as the sysop's other tools make them.
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
      raise_errno(errno, path, "open");
    // The descriptor gets its owner before the checks below, so a raise from either of them closes
    // it.
    auto file = std::make_unique<PosixFile>(fd, path);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
      raise_errno(errno, path, "open");
    // The kernel lets a directory be opened for reading, so that case is refused here, with the
    // same kind that EISDIR gives when one is opened for writing.
    if (S_ISDIR(status.st_mode))
      raise(ErrorKind::access_denied, "open " + path + ": a directory");
    return file;
  }

  EntryType type_of(const std::string& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      // These errors mean that the name leads to nothing, which is an answer and not a failure. A
      // link to nothing is therefore none here, though list reports it as other.
      if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP) {
        return EntryType::none;
      }
      raise_errno(errno, path, "look at");
    }
    return type_from(status);
  }

  std::vector<DirEntry> list(const std::string& directory) override {
    DIR* dir = open_directory(directory);
    std::vector<DirEntry> entries;
    // A null from readdir means either the end or an error, and only errno tells them apart, so it
    // must be zero before the call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      DirEntry listed;
      listed.name = name;
      struct stat status {};
      // Flag 0 follows links, so a link is listed with its target's type, size and time. If that
      // fails the entry is kept, with size and time left at 0.
      if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0) {
        listed.type = type_from(status);
        listed.size = static_cast<std::uint64_t>(status.st_size);
        listed.modified = static_cast<std::int64_t>(status.st_mtime);
        listed.read_only = is_read_only(status);
      } else {
        listed.type = EntryType::other;  // a link to nothing
      }
      entries.push_back(std::move(listed));
      // A failed fstatat leaves errno set, which would make the end of the directory look like an
      // error.
      errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
      raise_errno(error, directory, "list");
    return entries;
  }

  std::vector<std::string> names_in(
      const std::string& directory,
      const std::function<bool(const std::string&)>& wanted) override {
    DIR* dir = open_directory(directory);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && wanted(name))
        names.push_back(name);
      // `wanted` is the caller's code and may leave errno set, so it is cleared before the next
      // readdir.
      errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
      raise_errno(error, directory, "list");
    return names;
  }

  void remove_file(const std::string& path) override {
    // Unlinking needs write permission on the directory, not on the file, so without this check a
    // read-only file would be deleted for ordinary users too.
    refuse_read_only(path, "delete");
    if (::unlink(path.c_str()) != 0)
      raise_errno(errno, path, "delete");
  }

  void make_directory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) {
      const int error = errno;
      // The parent is missing: DOS has no file to speak of here.
      raise(error == ENOENT ? ErrorKind::path_not_found : kind_of(error, path),
            "make directory " + path + ": " + std::strerror(error));
    }
  }

  void rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      // Saved because type_of calls stat. The name chosen next decides whose directory kind_of
      // looks at: if `from` exists and `to` is "nodir/y", ENOENT becomes path_not_found.
      const int error = errno;
      const std::string& missing = type_of(from) == EntryType::none ? from : to;
      raise_errno(error, missing, ("rename " + from + " to").c_str());
    }
  }

  unsigned permissions(const std::string& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
      raise_errno(errno, path, "permissions of");
    // Drops the file type bits that share st_mode: 0100644 becomes 0644, a value set_permissions
    // can take back.
    return static_cast<unsigned>(status.st_mode & 07777);
  }

  void set_permissions(const std::string& path, unsigned bits) override {
    if (::chmod(path.c_str(), static_cast<mode_t>(bits)) != 0) {
      raise_errno(errno, path, "set permissions of");
    }
  }

  std::uint64_t free_bytes(const std::string& path) override {
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0)
      raise_errno(errno, path, "free space of");
    // Counts the blocks open to ordinary users, in units of f_frsize. Widening comes before the
    // product: 2,000,000 blocks of 4096 bytes make 8,192,000,000, too much for 32 bits.
    return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
  }

  std::optional<std::string> environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    // An unset variable gives nullopt, while one set to nothing gives an empty string.
    if (value == nullptr)
      return std::nullopt;
    return std::string(value);
  }

  void run_program(const std::string& program, const std::vector<std::string>& args) override {
    // The pointers lead into `program` and `args`, which outlive the call. No shell is involved,
    // so an argument with blanks arrives whole.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Keys typed ahead belong to the program, not to the child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    // Released before the error branch, which leaves by raising.
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (error != 0) {
      const std::string detail = "run " + program + ": " + std::strerror(error);
      // A program that cannot be found is a missing file even when its directory is missing, so
      // kind_of is not asked.
      if (error == ENOENT || error == ENOTDIR)
        raise(ErrorKind::file_not_found, detail);
      if (error == ENOMEM || error == EAGAIN)
        raise(ErrorKind::out_of_memory, detail);
      raise(kind_of(error, program), detail);
    }
    int status = 0;
    // A signal may interrupt the wait, and returning then would let the caller go on while the
    // child still runs.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }

 private:
  static EntryType type_from(const struct stat& status) {
    if (S_ISREG(status.st_mode))
      return EntryType::file;
    if (S_ISDIR(status.st_mode))
      return EntryType::directory;
    return EntryType::other;
  }

  // Passes a missing name, a directory or a failed stat, leaving the system call that follows to
  // create the file or report the error.
  static void refuse_read_only(const std::string& path, const char* what) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && is_read_only(status)) {
      raise(ErrorKind::access_denied, std::string(what) + " " + path + ": read-only");
    }
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_host_file_system() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace quibol
