// Files and directories on the host. Paths here are host paths; DOS paths
// are mapped by textio/dos_path.h.
//
// Every failure raises quibol::Error with the kind the DOS service would have
// reported. Every call that hands a path to the system refuses one that
// holds a NUL as bad_file_name (host/names.h), before the system sees it.
//
// The data directory is writable by the board's own user, and the program
// often runs as root from the board's event. So a file is never opened
// through a symbolic link (but with read_named), and never when it is
// anything but a regular file (a pipe, a device): opening one for reading is
// file-not-found, as a missing file is, and for writing access-denied, as a
// read-only one is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace quibol {

// What a file that replaces another keeps of it.
struct FileOwner {
  unsigned permissions = 0644;  // bits as chmod takes them
  std::int64_t user = -1;       // -1 where the host has no owner to tell
  std::int64_t group = -1;
};

class HostFile {
 public:
  virtual ~HostFile() = default;
  // Up to n bytes at the file position; 0 at the end of the file.
  virtual std::size_t read(char* buffer, std::size_t n) = 0;
  // Writes at the file position in one system write; returns how many bytes
  // the system took (fewer than n means the disk is full).
  virtual std::size_t write(const char* data, std::size_t n) = 0;
  virtual std::uint64_t size() = 0;
  virtual void seek(std::uint64_t position) = 0;
  virtual void truncate(std::uint64_t length) = 0;
  // Flushes the file's data to the disk.
  virtual void sync() = 0;
  // The owner and permission bits of the open file, as they were when an
  // existing file was opened.
  virtual FileOwner owner() = 0;
  // Gives the open file the permission bits, and the owner and group where
  // this process may set them (as root it always may; otherwise an owner it
  // may not give is left as it is, and the group still given where it may).
  // False when the file's user is not the one given: a run that may not
  // give a file away leaves it its own.
  virtual bool set_owner(const FileOwner& owner) = 0;
};

enum class OpenHow {
  read,        // existing file, read only
  read_named,  // as read, but a file the user named himself: a link is followed
  write,       // existing file emptied, or a new one created; see FileSystem::open
  update,      // existing file or a new one, read and write, nothing cut
  create_new,  // a new file only; an existing name is access-denied
  modify,      // existing file only, for writing, nothing cut
};

inline bool reads(OpenHow how) {
  return how == OpenHow::read || how == OpenHow::read_named;
}
inline bool may_create(OpenHow how) {
  return how == OpenHow::write || how == OpenHow::update;
}
// How a name that cannot be opened so is refused: a file to read is not
// found, one to write is denied.
inline ErrorKind refusal_of(OpenHow how) {
  return reads(how) ? ErrorKind::file_not_found : ErrorKind::access_denied;
}

enum class EntryType { none, file, directory, other };

// What a name is, as FileSystem::status finds it.
struct FileStatus {
  // What the name leads to: a symbolic link is followed, and one that leads
  // nowhere is none.
  EntryType type = EntryType::none;
  // The name itself is a symbolic link, which no run opens a file through.
  bool link = false;
  // The owner and permission bits of the name itself.
  FileOwner owner;
};

// One entry of a directory. With Listing::names only the name is filled in,
// which costs the host no status call for the entry.
struct DirEntry {
  std::string name;
  EntryType type = EntryType::file;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since the epoch
  bool read_only = false;
};

enum class Listing { names, details };

// Files written for one batch, made durable together with the directory
// they are in: each file is added once its data is written, before it is
// closed, and sync returns when every file added since the last sync, and
// every name made, renamed or removed in the directory, is on the disk. A
// host may flush each file as it is added, or all of them at once.
class SyncBatch {
 public:
  virtual ~SyncBatch() = default;
  virtual void add(HostFile& file) = 0;
  virtual void sync() = 0;
};

// An exclusive lock held on a file that only the program opens. Releasing it
// removes the file, so no lock file outlives the run that held it, unless the
// run keeps it there for the next run to find.
class HostLock {
 public:
  virtual ~HostLock() = default;
  virtual void keep_file() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Files a new file is created in take their directory's owner and group
  // when the program runs as root. An existing file to write that has
  // another name as well (a hard link) is not emptied: a new file of its
  // own, made as new files are and given its permission bits and owner as
  // set_owner gives them, is renamed over the name before a byte is
  // written, and the other name keeps what it held.
  virtual std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) = 0;
  // Files right in the directory are about to be opened for reading, many of
  // them (a check of every record): the host may keep the directory open
  // and find each of them through it, which spares the system a walk of the
  // whole path for each. Those opens then find their files in the directory
  // that the path named at this call. A host that keeps none ignores it.
  virtual void keep_directory_open(const std::string& /*directory*/) {}
  // What the name is and who owns it; none when there is nothing of that
  // name (a link that leads nowhere is something: its status says so).
  virtual std::optional<FileStatus> status(const std::string& path) = 0;
  // Hands `visit` every entry of the directory, "." and ".." left out, one at
  // a time and in no particular order, so a directory of any size costs no
  // memory. `visit` may rename or remove the entry it is given; an entry
  // added meanwhile may or may not be visited.
  virtual void list(const std::string& directory, Listing listing,
                    const std::function<void(const DirEntry&)>& visit) = 0;
  virtual void remove_file(const std::string& path) = 0;
  virtual void make_directory(const std::string& path) = 0;
  // Replaces `to` atomically.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  virtual std::unique_ptr<SyncBatch> sync_batch(const std::string& directory) = 0;
  // Whether a run of this process could replace the file as a period close
  // does: open it for writing, and later rename another file over it; for a
  // directory, whether it could make, rename and remove names in it, names
  // as long as the program's own (base/file_names.h) among them. Judged as
  // the system would judge it (the permission bits and access lists for
  // this process's identity, a read-only mount, an immutable or append-only
  // file, a mount point), without writing, creating or locking anything:
  // none where it could, else the failure it would meet, of the kind the
  // open or the rename would raise. `opened`, where it is not null, is the
  // same file open for reading, which the host may ask instead of the name,
  // for less. A name that is not there is file-not-found. What only the
  // rename meets, not the open, is told as the action rename_onto.
  virtual std::optional<Error> write_refusal(const std::string& path, HostFile* opened) = 0;
  // Locks the file, created if it is missing; empty while another process
  // holds it.
  virtual std::unique_ptr<HostLock> try_lock(const std::string& path) = 0;
  // Whether another process holds the lock that try_lock takes on the file:
  // asked without taking the lock or waiting for it, so a run that tries it
  // at the same moment never finds it held because of the question. False
  // where there is no such file, or none that a run could lock.
  virtual bool lock_is_held(const std::string& path) = 0;
  // Free space on the disk that holds the path, for directory listings.
  virtual std::uint64_t free_bytes(const std::string& path) = 0;
  // 64 bits no one can guess ahead, for the names of temporary files.
  virtual std::uint64_t random_number() = 0;
  // The path from the root, a relative one taken from the current directory.
  // It only puts names together and refuses none: the report of a refused
  // name tells it by its full path.
  virtual std::string full_path(const std::string& path) = 0;
  // Whether the file system itself finds a name whatever its case, as
  // Windows does; on POSIX the DOS paths look for the case themselves.
  virtual bool names_ignore_case() const = 0;
};

std::unique_ptr<FileSystem> make_host_file_system();

// The action of a refusal that the rename over a file meets and its open
// for writing does not (FileSystem::write_refusal).
inline constexpr const char* rename_onto = "rename a file onto";

// What the name leads to; none when there is nothing of that name.
EntryType type_of(FileSystem& fs, const std::string& path);

// Every entry of the directory with its details, in no particular order.
std::vector<DirEntry> entries_of(FileSystem& fs, const std::string& directory);

// Makes the names made, renamed and removed in the directory durable.
void sync_directory(FileSystem& fs, const std::string& directory);

// The host path of `name` in the directory of the host path `path`: beside
// the file it names, or in the current directory for a bare name.
std::string path_beside(const std::string& path, const std::string& name);

// A host path, or a user's name, for a report in UTF-8: on POSIX the bytes
// as they are where they are UTF-8, any other byte as \xHH; on Windows,
// where the program's paths are code page 437, each byte by its character.
std::string host_text_in_utf8(const std::string& host_text);

// Texts for a line of a run's report on standard error: on POSIX, where the
// report is UTF-8 throughout, a text of code page 437 (a DOS path, a player
// id, the program's own words about them) by its glyphs, and a host text
// as host_text_in_utf8 gives it; on Windows, whose console shows code page
// 437 and whose host paths are code page 437 already, both as they are.
std::string dos_text_in_report(const std::string& dos_text);
std::string host_text_in_report(const std::string& host_text);

}  // namespace quibol
