// The POSIX host: files, directories, the environment and child processes,
// with every failure reported as the DOS service would have reported it.
#include "host/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

// What one look at a file tells: statx, which also tells its immutable and
// append-only flags and the mount it is on, or stat where the kernel has
// no statx.
struct Looked {
  mode_t mode = 0;
  uid_t user = 0;
  gid_t group = 0;
  nlink_t links = 0;
  std::uint64_t size = 0;
  std::uint64_t attributes = 0;        // STATX_ATTR_* the file system tells
  std::optional<std::uint64_t> mount;  // the id of its mount, where the kernel tells it
};

Looked looked_from(const struct stat& status) {
  return {status.st_mode,
          status.st_uid,
          status.st_gid,
          status.st_nlink,
          static_cast<std::uint64_t>(status.st_size),
          0,
          std::nullopt};
}

Looked looked_from(const struct statx& status) {
  Looked looked{status.stx_mode, status.stx_uid,
                status.stx_gid,  status.stx_nlink,
                status.stx_size, status.stx_attributes & status.stx_attributes_mask,
                std::nullopt};
  if ((status.stx_mask & STATX_MNT_ID) != 0)
    looked.mount = status.stx_mnt_id;
  return looked;
}

constexpr unsigned looked_for = STATX_BASIC_STATS | STATX_MNT_ID;

// The open file, looked at; errno set where it cannot be.
std::optional<Looked> look_at_open(int fd) {
  struct statx status {};
  if (::statx(fd, "", AT_EMPTY_PATH, looked_for, &status) == 0)
    return looked_from(status);
  struct stat old {};
  if ((errno == ENOSYS || errno == EPERM) && ::fstat(fd, &old) == 0)
    return looked_from(old);
  return std::nullopt;
}

// The name itself, not what a link names; errno set where it cannot be.
std::optional<Looked> look_at_name(const std::string& path) {
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, looked_for, &status) == 0)
    return looked_from(status);
  struct stat old {};
  if ((errno == ENOSYS || errno == EPERM) && ::lstat(path.c_str(), &old) == 0)
    return looked_from(old);
  return std::nullopt;
}

FileOwner owner_in(const Looked& looked) {
  return {static_cast<unsigned>(looked.mode & 07777), looked.user, looked.group};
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

  FileOwner owner() override { return opened_ ? owner_in(*opened_) : owner_in(status()); }

  // What the file was when it was opened: its owner, and whether it may be
  // written, are told from it, with no second look.
  void opened_as(const Looked& looked) { opened_ = looked; }
  const std::optional<Looked>& opened() const { return opened_; }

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
  std::optional<Looked> opened_;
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

// The lock of a whole file, on its open file description (an "OFD" lock):
// it goes with the descriptor that took it, whichever process holds that,
// and another descriptor can ask whether it is held without taking it.
struct flock whole_file_lock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Held with an OFD lock on an open file of the path. Whoever held it before
// may have removed the name just as this one was taken, so the lock counts
// only while the name still leads to the locked file.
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

// Where an open finds its file: the name, in the directory of the
// descriptor (AT_FDCWD: a path of its own).
struct Place {
  int directory = AT_FDCWD;
  const char* name = nullptr;
};

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() = default;
  ~PosixFileSystem() override {
    if (kept_.fd >= 0)
      ::close(kept_.fd);
  }
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override {
    return open_file(path, how);
  }

  void keep_directory_open(const std::string& directory) override {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Where the directory cannot be opened, its files are opened by their
    // paths, and meet what they meet.
    if (fd < 0)
      return;
    if (kept_.fd >= 0)
      ::close(kept_.fd);
    kept_.fd = fd;
    kept_.path = directory.ends_with('/') ? directory : directory + '/';
  }

  std::unique_ptr<PosixFile> open_file(const std::string& path, OpenHow how) {
    bool created = false;
    auto file =
        std::make_unique<PosixFile>(open_descriptor(place_of(path, how), path, how, created), path);
    const std::optional<Looked> looked = look_at_open(file->fd());
    if (!looked)
      raise_errno(errno, path, "look at");
    if (S_ISDIR(looked->mode))
      fail(ErrorKind::access_denied, "open", path, "a directory");
    if (!S_ISREG(looked->mode)) {
      fail(refusal_of(how), "open", path, "not a regular file");
    }
    if (!reads(how) && (looked->mode & S_IWUSR) == 0)
      fail(ErrorKind::access_denied, "open", path, "read-only");
    if (created)
      give_to_directory_owner(file->fd(), path);
    else
      file->opened_as(*looked);
    if (how == OpenHow::write && looked->links > 1)
      return file_of_its_own(*file, path);
    if (how == OpenHow::write && looked->size > 0)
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

  // A file to read right in the directory kept open is found through it;
  // any other by its path.
  Place place_of(const std::string& path, OpenHow how) const {
    if (kept_.fd >= 0 && how == OpenHow::read && path.size() > kept_.path.size() &&
        path.starts_with(kept_.path)) {
      const std::string_view name = std::string_view(path).substr(kept_.path.size());
      if (name.find('/') == std::string_view::npos && name != "." && name != "..")
        return {kept_.fd, path.c_str() + kept_.path.size()};
    }
    return {AT_FDCWD, path.c_str()};
  }

  // The descriptor of the file at `place`, whose path is `path`, opened as
  // `how` asks; `created` tells whether this open made it.
  static int open_descriptor(const Place& place, const std::string& path, OpenHow how,
                             bool& created) {
    const int flags = open_flags(how);
    int fd = -1;
    for (;;) {
      // A file that may be new is tried as a new one first, so that what
      // was created is known; an existing one is then opened as it is.
      const bool as_new = may_create(how) || how == OpenHow::create_new;
      // New files get 0666 less the umask, as the sysop's other tools make them.
      fd = ::openat(place.directory, place.name, flags | (as_new ? O_CREAT | O_EXCL : 0), 0666);
      if (fd >= 0) {
        created = as_new;
        return fd;
      }
      if (errno == EINTR)
        continue;
      if (errno == EEXIST && may_create(how)) {
        fd = ::openat(place.directory, place.name, flags, 0);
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
      struct flock lock = whole_file_lock();
      if (::fcntl(file->fd(), F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES)
          return nullptr;
        raise_errno(errno, path, "lock");
      }
      struct stat named {};
      if (lstat_of(path, named) && FileLock::same_file(file->status(), named))
        return std::make_unique<FileLock>(std::move(file), path);
    }
    fail(ErrorKind::device, "lock", path, "the lock file keeps changing");
  }

  bool lock_is_held(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return false;
    const PosixFile file(fd, path);
    struct flock lock = whole_file_lock();
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
      raise_errno(errno, path, "look at the lock of");
    return lock.l_type != F_UNLCK;
  }

  std::optional<Error> write_refusal(const std::string& path, HostFile* opened) override {
    const auto* file = dynamic_cast<PosixFile*>(opened);
    std::optional<Looked> looked = file ? file->opened() : std::nullopt;
    if (!looked)
      looked = look_at_name(path);
    if (!looked) {
      const int error = errno;
      return failure(kind_of(error, path), "open", path,
                     system_reason(error, kind_of(error, path)));
    }
    if (S_ISLNK(looked->mode))
      return failure(ErrorKind::access_denied, "open", path, "a symbolic link");
    if (S_ISDIR(looked->mode))
      return directory_refusal(path, *looked);
    if (!S_ISREG(looked->mode))
      return failure(ErrorKind::access_denied, "open", path, "not a regular file");
    return file_refusal(path, *looked);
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

  // What the kernel asks of an open for writing, in its order: a file system
  // mounted read-only, an immutable file, the permissions of this identity,
  // an append-only file, a read-only mount of it (a read-only bind mount);
  // then what the program asks itself (the read-only bit, which binds root
  // too) and what a rename over the file meets (a mount point).
  std::optional<Error> file_refusal(const std::string& path, const Looked& looked) {
    const MountFacts mount = mount_facts(path, looked.mount);
    const auto refused = [&](ErrorKind kind, const std::string& reason) {
      return failure(kind, "open", path, reason);
    };
    if (mount.file_system_read_only)
      return refused(ErrorKind::device, system_reason(EROFS, ErrorKind::device));
    if ((looked.attributes & STATX_ATTR_IMMUTABLE) != 0)
      return refused(ErrorKind::access_denied, "immutable (its i flag: chattr -i)");
    if ((looked.mode & S_IWUSR) == 0)
      return refused(ErrorKind::access_denied, "read-only");
    const uid_t user = judging_user();
    // The owner's bits alone decide for the owner, and root writes any file,
    // where the file system judges by the bits as the kernel's own code
    // does; elsewhere the kernel is asked.
    if (!(mount.judged_by_bits && (user == 0 || user == looked.user)) &&
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
        errno != EROFS) {
      const int error = errno;
      return refused(kind_of(error, path), system_reason(error, kind_of(error, path)));
    }
    if ((looked.attributes & STATX_ATTR_APPEND) != 0)
      return refused(ErrorKind::access_denied, "append-only (its a flag: chattr -a)");
    if (mount.read_only)
      return refused(ErrorKind::device, system_reason(EROFS, ErrorKind::device));
    if ((looked.attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
      return failure(ErrorKind::access_denied, rename_onto, path,
                     "a mount point, which no file can be renamed over");
    }
    return std::nullopt;
  }

  // Making, renaming and removing names: the directory's write and search
  // permission, which the kernel also refuses on a read-only mount or for an
  // immutable directory; an append-only one, in which names can be made but
  // not renamed or removed; and names as long as the program's own.
  std::optional<Error> directory_refusal(const std::string& path, const Looked& looked) {
    const auto refused = [&](ErrorKind kind, const std::string& reason) {
      return failure(kind, "write in", path, reason);
    };
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      const int error = errno;
      if (error == EPERM)
        return refused(ErrorKind::access_denied, "immutable (its i flag: chattr -i)");
      return refused(kind_of(error, path), system_reason(error, kind_of(error, path)));
    }
    if ((looked.attributes & STATX_ATTR_APPEND) != 0)
      return refused(ErrorKind::access_denied, "append-only (its a flag: chattr -a)");
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) == 0 && status.f_namemax < longest_own_name) {
      return refused(ErrorKind::path_not_found, "its file system takes names of at most " +
                                                    std::to_string(status.f_namemax) +
                                                    " characters, too few for the program's own");
    }
    return std::nullopt;
  }

  // What the kernel's table of mounts tells of a mount: whether the mount,
  // or the file system under it, is read-only, and whether that file system
  // judges permissions by the bits and access lists alone (the local ones
  // do; a network file system's server may judge otherwise).
  struct MountFacts {
    bool read_only = false;
    bool file_system_read_only = false;
    bool judged_by_bits = false;
  };

  MountFacts mount_facts(const std::string& path, const std::optional<std::uint64_t>& mount) {
    if (!mounts_)
      mounts_ = read_mounts();
    if (mount) {
      const auto found = mounts_->find(*mount);
      if (found != mounts_->end())
        return found->second;
    }
    // Without the table the mount's flags still tell a read-only mount.
    struct statvfs status {};
    MountFacts facts;
    facts.read_only = ::statvfs(path.c_str(), &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
    return facts;
  }

  // /proc/self/mountinfo, one mount a line: "36 35 98:0 /mnt1 /mnt2 rw,noatime
  // master:1 - ext3 /dev/root rw,errors=continue": its id, the mount's own
  // options, and after the dash the file system's type and options.
  static std::map<std::uint64_t, MountFacts> read_mounts() {
    static const std::vector<std::string> judged_by_bits = {
        "ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "f2fs", "vfat", "msdos", "exfat", "ramfs"};
    std::map<std::uint64_t, MountFacts> mounts;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      std::uint64_t id = 0;
      std::string skip, options, field, type, source, super_options;
      fields >> id >> skip >> skip >> skip >> skip >> options;
      while (fields >> field && field != "-") {
      }
      fields >> type >> source >> super_options;
      const auto read_only = [](const std::string& list) {
        return list == "ro" || list.starts_with("ro,");
      };
      mounts[id] = {
          read_only(options), read_only(super_options),
          std::find(judged_by_bits.begin(), judged_by_bits.end(), type) != judged_by_bits.end()};
    }
    return mounts;
  }

  // The identity judged for: a run takes its own before it looks at the
  // board, and keeps it.
  uid_t judging_user() {
    if (!judging_user_)
      judging_user_ = ::geteuid();
    return *judging_user_;
  }

  std::optional<std::map<std::uint64_t, MountFacts>> mounts_;
  std::optional<uid_t> judging_user_;
  // The directory keep_directory_open keeps: its descriptor, and its path
  // with a separator at its end.
  struct KeptDirectory {
    int fd = -1;
    std::string path;
  } kept_;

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
