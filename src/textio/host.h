// The host's file and process services: the one seam between the program and
// the operating system for files, directories, the environment and child
// processes. Paths here are host paths; DOS paths are mapped by dos_path.h.
//
// Every failure raises quibol::Error with the kind the DOS service would have
// reported.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quibol {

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
};

enum class OpenHow {
  read,        // existing file, read only
  write,       // existing file emptied, or a new one created
  update,      // existing file or a new one, read and write, nothing cut
  create_new,  // a new file only; an existing name is access-denied
};

enum class EntryType { none, file, directory, other };

struct DirEntry {
  std::string name;
  EntryType type = EntryType::file;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since the epoch
  bool read_only = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) = 0;
  virtual EntryType type_of(const std::string& path) = 0;
  // The entries of a directory, "." and ".." left out, in no particular order.
  virtual std::vector<DirEntry> list(const std::string& directory) = 0;
  // The names in a directory that `wanted` takes, "." and ".." left out, in
  // no particular order. Only names are read, one at a time, so a directory
  // of any size costs no more than the names kept.
  virtual std::vector<std::string> names_in(
      const std::string& directory, const std::function<bool(const std::string&)>& wanted) = 0;
  virtual void remove_file(const std::string& path) = 0;
  virtual void make_directory(const std::string& path) = 0;
  // Replaces `to` atomically.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Permission bits (as chmod takes them) of an existing file.
  virtual unsigned permissions(const std::string& path) = 0;
  virtual void set_permissions(const std::string& path, unsigned bits) = 0;
  // Free space on the disk that holds the path, for directory listings.
  virtual std::uint64_t free_bytes(const std::string& path) = 0;

  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // Starts the program with the arguments and the program's own environment,
  // input from nowhere, and waits for it; its status is not looked at.
  virtual void run_program(const std::string& program, const std::vector<std::string>& args) = 0;
};

std::unique_ptr<FileSystem> make_host_file_system();

}  // namespace quibol
