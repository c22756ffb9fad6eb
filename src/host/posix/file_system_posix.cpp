// The POSIX host: files, directories, the environment and child processes,
// with every failure reported as the DOS service would have reported it.
#include "host/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "base/cp437.h"
#include "base/error.h"
#include "base/file_names.h"
#include "host/posix/errors_posix.h"
#include "host/sides.h"

namespace quibol {

namespace {

// DOS's read-only attribute: the owner may not write the file. The kernel
// enforces that for everyone but the superuser, so it is checked here too.
bool is_read_only(const struct stat& status) {
  return (status.st_mode & S_IWUSR) == 0;
}

FileOwner owner_in(const struct stat& status) {
  return {static_cast<unsigned>(status.st_mode & 07777), status.st_uid, status.st_gid};
}

// Looks at the name itself, not at what a link names.
bool lstat_of(const std::string& path, struct stat& status) {
  return ::lstat(path.c_str(), &status) == 0;
}

// The errors that mean nothing is there by that name.
bool is_missing(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

bool is_link(const std::string& path) {
  struct stat status {};
  return lstat_of(path, status) && S_ISLNK(status.st_mode);
}

// Run as root, what the program creates belongs to whoever owns the
// directory it is made in, as if that user had made it.
void give_to_directory_owner(int fd, const std::string& path) {
  if (::geteuid() != 0)
    return;
  struct stat directory {};
  if (::stat(parent_of(path).c_str(), &directory) != 0)
    raise_errno(errno, path, "find the owner of the directory of");
  if (::fchown(fd, directory.st_uid, directory.st_gid) != 0)
    raise_errno(errno, path, "give an owner to");
}

// An open file descriptor, closed with the object.
class PosixFile : public HostFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int fd() const { return fd_; }
  // The name the file goes by from now on, once it has been renamed.
  void now_named(std::string path) { path_ = std::move(path); }

  std::size_t read(char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0)
        return static_cast<std::size_t>(got);
      if (errno != EINTR)
        raise_errno(errno, path_, "read");
    }
  }

  std::size_t write(const char* data, std::size_t n) override {
    for (;;) {
      const ssize_t put = ::write(fd_, data, n);
      if (put >= 0)
        return static_cast<std::size_t>(put);
      if (errno != EINTR)
        raise_errno(errno, path_, "write");
    }
  }

  std::uint64_t size() override { return static_cast<std::uint64_t>(status().st_size); }

  void seek(std::uint64_t position) override {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
      raise_errno(errno, path_, "seek in");
    }
  }

  void truncate(std::uint64_t length) override {
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR)
        raise_errno(errno, path_, "cut");
    }
  }

  void sync() override {
    if (::fsync(fd_) != 0)
      raise_errno(errno, path_, "flush");
  }

  FileOwner owner() override { return opened_owner_ ? *opened_owner_ : owner_in(status()); }

  // What the file was when it was opened: its owner is taken from it,
  // without a second status call.
  void opened_as(const struct stat& status) { opened_owner_ = owner_in(status); }

  bool set_owner(const FileOwner& owner) override {
    bool kept = true;
    if (owner.user >= 0 &&
        ::fchown(fd_, static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) != 0) {
      if (errno != EPERM)
        raise_errno(errno, path_, "give an owner to");
      // Another user's file: its group still goes along where this user
      // belongs to it. The user is kept only where the file has him
      // already, as it has the user who writes his own file.
      [[maybe_unused]] const int ignored =
          ::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(owner.group));
      kept = status().st_uid == static_cast<uid_t>(owner.user);
    }
    if (::fchmod(fd_, static_cast<mode_t>(owner.permissions & 07777)) != 0)
      raise_errno(errno, path_, "set the permissions of");
    return kept;
  }

  struct stat status() {
    struct stat found {};
    if (::fstat(fd_, &found) != 0)
      raise_errno(errno, path_, "look at");
    return found;
  }

 private:
  int fd_;
  std::string path_;
  std::optional<FileOwner> opened_owner_;
};

DIR* open_directory(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    const int error = errno;
    const ErrorKind kind = error == ENOENT ? ErrorKind::path_not_found : kind_of(error, directory);
    fail(kind, "list", directory, system_reason(error, kind));
  }
  return dir;
}

// Every entry of the directory but "." and "..", in the order it gives them,
// with the directory's descriptor: visit(entry, directory_fd).
template <typename Visit>
void each_entry(const std::string& directory, const Visit& visit) {
  DIR* dir = open_directory(directory);
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      try {
        visit(*entry, ::dirfd(dir));
      } catch (...) {
        ::closedir(dir);
        throw;
      }
    }
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0)
    raise_errno(error, directory, "list");
}

int open_directory_fd(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    raise_errno(errno, directory, "open the directory");
  return fd;
}

// Files added are made durable with one sync of the whole file system that
// holds the directory, which takes the directory with it: one wait for the
// disk instead of one for each file. With no file added, the directory's
// own sync is enough.
class FileSystemBatch : public SyncBatch {
 public:
  explicit FileSystemBatch(std::string directory)
      : directory_(std::move(directory)), fd_(open_directory_fd(directory_)) {}
  ~FileSystemBatch() override { ::close(fd_); }
  FileSystemBatch(const FileSystemBatch&) = delete;
  FileSystemBatch& operator=(const FileSystemBatch&) = delete;

  void add(HostFile&) override { files_added_ = true; }

  void sync() override {
    if (files_added_) {
      if (::syncfs(fd_) != 0)
        raise_errno(errno, directory_, "flush the disk of");
      files_added_ = false;
      return;
    }
    // A file system that keeps no directories of its own has nothing to flush.
    if (::fsync(fd_) != 0 && errno != EINVAL)
      raise_errno(errno, directory_, "flush");
  }

 private:
  std::string directory_;
  int fd_;
  bool files_added_ = false;
};

// Held with flock on an open file of the path. Whoever held it before may
// have removed the name just as this one was taken, so the lock counts only
// while the name still leads to the locked file.
class FileLock : public HostLock {
 public:
  FileLock(std::unique_ptr<PosixFile> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}
  // The name goes before the file is closed, and with it the lock.
  ~FileLock() override {
    struct stat locked {};
    struct stat named {};
    if (!kept_ && ::fstat(file_->fd(), &locked) == 0 && lstat_of(path_, named) &&
        same_file(locked, named)) {
      ::unlink(path_.c_str());
    }
  }

  void keep_file() override { kept_ = true; }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  static bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

 private:
  std::unique_ptr<PosixFile> file_;
  std::string path_;
  bool kept_ = false;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override {
    return open_file(path, how);
  }

  std::unique_ptr<PosixFile> open_file(const std::string& path, OpenHow how) {
    bool created = false;
    auto file = std::make_unique<PosixFile>(open_descriptor(path, how, created), path);
    const struct stat status = file->status();
    if (S_ISDIR(status.st_mode))
      fail(ErrorKind::access_denied, "open", path, "a directory");
    if (!S_ISREG(status.st_mode)) {
      fail(refusal_of(how), "open", path, "not a regular file");
    }
    if (!reads(how) && is_read_only(status))
      fail(ErrorKind::access_denied, "open", path, "read-only");
    if (created)
      give_to_directory_owner(file->fd(), path);
    else
      file->opened_as(status);
    if (how == OpenHow::write && status.st_nlink > 1)
      return file_of_its_own(*file, path);
    if (how == OpenHow::write && status.st_size > 0)
      file->truncate(0);
    return file;
  }

  // The last name is never followed, and the open never waits for the other
  // end of a pipe.
  static int open_flags(OpenHow how) {
    const int flags = O_CLOEXEC | O_NONBLOCK | (how == OpenHow::read_named ? 0 : O_NOFOLLOW);
    switch (how) {
      case OpenHow::read:
      case OpenHow::read_named:
        return flags | O_RDONLY;
      case OpenHow::write:
      case OpenHow::modify:
        return flags | O_WRONLY;
      case OpenHow::update:
      case OpenHow::create_new:
        break;
    }
    return flags | O_RDWR;
  }

  // The descriptor of the file opened as `how` asks; `created` tells
  // whether this open made it.
  static int open_descriptor(const std::string& path, OpenHow how, bool& created) {
    const int flags = open_flags(how);
    int fd = -1;
    for (;;) {
      // A file that may be new is tried as a new one first, so that what
      // was created is known; an existing one is then opened as it is.
      const bool as_new = may_create(how) || how == OpenHow::create_new;
      // New files get 0666 less the umask, as the sysop's other tools make them.
      fd = ::open(path.c_str(), flags | (as_new ? O_CREAT | O_EXCL : 0), 0666);
      if (fd >= 0) {
        created = as_new;
        return fd;
      }
      if (errno == EINTR)
        continue;
      if (errno == EEXIST && may_create(how)) {
        fd = ::open(path.c_str(), flags, 0);
        if (fd >= 0)
          return fd;
        if (errno == ENOENT)
          continue;  // removed in between: try it as a new one again
      }
      break;
    }
    const int error = errno;
    const ErrorKind refusal = refusal_of(how);
    if (error == ELOOP && is_link(path))
      fail(refusal, "open", path, "a symbolic link");
    // A pipe that nobody reads refuses a writer that will not wait.
    if (error == ENXIO)
      fail(refusal, "open", path, "not a regular file");
    if (error == EACCES && !reads(how))
      refuse_read_only(path, "open");
    raise_errno(error, path, "open");
  }

  // A new file made beside `linked` and renamed over its name, so that what
  // is written goes to no other name of the old file.
  std::unique_ptr<PosixFile> file_of_its_own(PosixFile& linked, const std::string& path) {
    const std::string directory = parent_of(path);
    const std::string made =
        (directory == "/" ? directory : directory + "/") + temporary_file_name(random_number());
    auto file = open_file(made, OpenHow::create_new);
    try {
      file->set_owner(linked.owner());
      rename(made, path);
    } catch (const Error&) {
      ::unlink(made.c_str());
      throw;
    }
    file->now_named(path);
    return file;
  }

  std::optional<FileStatus> status(const std::string& path) override {
    struct stat named {};
    if (!lstat_of(path, named)) {
      if (is_missing(errno))
        return std::nullopt;
      raise_errno(errno, path, "look at");
    }
    FileStatus found{type_from(named), false, owner_in(named)};
    if (S_ISLNK(named.st_mode)) {
      found.link = true;
      struct stat target {};
      if (::stat(path.c_str(), &target) == 0)
        found.type = type_from(target);
      else if (is_missing(errno))
        found.type = EntryType::none;
      else
        raise_errno(errno, path, "look at");
    }
    return found;
  }

  void list(const std::string& directory, Listing listing,
            const std::function<void(const DirEntry&)>& visit) override {
    each_entry(directory, [&](const dirent& entry, int directory_fd) {
      DirEntry listed;
      listed.name = entry.d_name;
      struct stat status {};
      if (listing == Listing::details) {
        if (::fstatat(directory_fd, entry.d_name, &status, 0) == 0) {
          listed.type = type_from(status);
          listed.size = static_cast<std::uint64_t>(status.st_size);
          listed.modified = static_cast<std::int64_t>(status.st_mtime);
          listed.read_only = is_read_only(status);
        } else {
          listed.type = EntryType::other;  // a link to nothing
        }
      }
      visit(listed);
    });
  }

  void remove_file(const std::string& path) override {
    refuse_read_only(path, "delete");
    if (::unlink(path.c_str()) != 0)
      raise_errno(errno, path, "delete");
  }

  void make_directory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) {
      const int error = errno;
      // The parent is missing: DOS has no file to speak of here.
      const ErrorKind kind = error == ENOENT ? ErrorKind::path_not_found : kind_of(error, path);
      fail(kind, "make the directory", path, system_reason(error, kind));
    }
    if (::geteuid() == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0)
        raise_errno(errno, path, "open the new directory");
      PosixFile directory(fd, path);
      give_to_directory_owner(fd, path);
    }
  }

  void rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      const int error = errno;
      const std::string& missing = type_of(*this, from) == EntryType::none ? from : to;
      raise_errno(error, missing, ("rename " + from + " onto").c_str());
    }
  }

  std::unique_ptr<SyncBatch> sync_batch(const std::string& directory) override {
    return std::make_unique<FileSystemBatch>(directory);
  }

  std::unique_ptr<HostLock> try_lock(const std::string& path) override {
    // A few rounds are enough for any number of runs started together.
    for (int round = 0; round < 100; ++round) {
      auto file = open_file(path, OpenHow::update);
      if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
          return nullptr;
        raise_errno(errno, path, "lock");
      }
      struct stat named {};
      if (lstat_of(path, named) && FileLock::same_file(file->status(), named))
        return std::make_unique<FileLock>(std::move(file), path);
    }
    fail(ErrorKind::device, "lock", path, "the lock file keeps changing");
  }

  std::uint64_t free_bytes(const std::string& path) override {
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0)
      raise_errno(errno, path, "find the free space of");
    return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
  }

  std::uint64_t random_number() override {
    std::uint64_t number = 0;
    auto* bytes = reinterpret_cast<char*>(&number);
    std::size_t got = 0;
    while (got < sizeof number) {
      const ssize_t n = ::getrandom(bytes + got, sizeof number - got, 0);
      if (n < 0 && errno != EINTR)
        raise_errno(errno, "/dev/urandom", "read");
      if (n > 0)
        got += static_cast<std::size_t>(n);
    }
    return number;
  }

  bool names_ignore_case() const override { return false; }

  std::string full_path(const std::string& path) override {
    if (!path.empty() && path.front() == '/')
      return path;
    char directory[PATH_MAX];
    if (::getcwd(directory, sizeof directory) == nullptr)
      return path;
    std::string full = directory;
    std::string_view rest = path;
    while (rest.starts_with("./"))
      rest.remove_prefix(2);
    return (full == "/" ? full : full + "/") + std::string(rest);
  }

 private:
  static EntryType type_from(const struct stat& status) {
    if (S_ISREG(status.st_mode))
      return EntryType::file;
    if (S_ISDIR(status.st_mode))
      return EntryType::directory;
    return EntryType::other;
  }

  static void refuse_read_only(const std::string& path, const char* what) {
    struct stat status {};
    if (lstat_of(path, status) && S_ISREG(status.st_mode) && is_read_only(status)) {
      fail(ErrorKind::access_denied, what, path, "read-only");
    }
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_system_file_system() {
  return std::make_unique<PosixFileSystem>();
}

std::string path_beside(const std::string& path, const std::string& name) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

std::string host_text_in_utf8(const std::string& host_text) {
  return escaped_unless_utf8(host_text);
}

std::string dos_text_in_report(const std::string& dos_text) {
  return cp437_to_utf8(dos_text);
}

std::string host_text_in_report(const std::string& host_text) {
  return host_text_in_utf8(host_text);
}

}  // namespace quibol
