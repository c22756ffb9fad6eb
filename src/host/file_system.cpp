// What every host's file system shares: no name it is handed reaches the
// system unless it passes check_name.
#include "host/file_system.h"

#include "host/failure.h"
#include "host/names.h"
#include "host/sides.h"

namespace quibol {

void check_name(std::string_view action, const std::string& path) {
  if (path.find('\0') != std::string::npos)
    fail(ErrorKind::bad_file_name, std::string(action), path, "invalid name");
}

namespace {

// The system's file system behind the check of every name. full_path is
// left out: it only puts text together, and a report of a refused name
// needs it.
class CheckedFileSystem : public FileSystem {
 public:
  explicit CheckedFileSystem(std::unique_ptr<FileSystem> system) : system_(std::move(system)) {}

  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override {
    check_name("open", path);
    return system_->open(path, how);
  }
  // A name the system cannot be given names no directory to keep; every
  // open in it is refused in any case.
  void keep_directory_open(const std::string& directory) override {
    if (directory.find('\0') == std::string::npos)
      system_->keep_directory_open(directory);
  }
  std::optional<FileStatus> status(const std::string& path) override {
    check_name("look at", path);
    return system_->status(path);
  }
  void list(const std::string& directory, Listing listing,
            const std::function<void(const DirEntry&)>& visit) override {
    check_name("list", directory);
    system_->list(directory, listing, visit);
  }
  void remove_file(const std::string& path) override {
    check_name("delete", path);
    system_->remove_file(path);
  }
  void make_directory(const std::string& path) override {
    check_name("make the directory", path);
    system_->make_directory(path);
  }
  void rename(const std::string& from, const std::string& to) override {
    check_name("rename", from);
    check_name("rename " + from + " onto", to);
    system_->rename(from, to);
  }
  std::unique_ptr<SyncBatch> sync_batch(const std::string& directory) override {
    check_name("flush the disk of", directory);
    return system_->sync_batch(directory);
  }
  std::optional<Error> write_refusal(const std::string& path, HostFile* opened) override {
    check_name("look at", path);
    return system_->write_refusal(path, opened);
  }
  std::unique_ptr<HostLock> try_lock(const std::string& path) override {
    check_name("lock", path);
    return system_->try_lock(path);
  }
  bool lock_is_held(const std::string& path) override {
    check_name("look at", path);
    return system_->lock_is_held(path);
  }
  std::uint64_t free_bytes(const std::string& path) override {
    check_name("find the free space of", path);
    return system_->free_bytes(path);
  }
  std::uint64_t random_number() override { return system_->random_number(); }
  std::string full_path(const std::string& path) override { return system_->full_path(path); }
  bool names_ignore_case() const override { return system_->names_ignore_case(); }

 private:
  std::unique_ptr<FileSystem> system_;
};

}  // namespace

std::unique_ptr<FileSystem> make_host_file_system() {
  return std::make_unique<CheckedFileSystem>(make_system_file_system());
}

EntryType type_of(FileSystem& fs, const std::string& path) {
  const std::optional<FileStatus> status = fs.status(path);
  return status ? status->type : EntryType::none;
}

std::vector<DirEntry> entries_of(FileSystem& fs, const std::string& directory) {
  std::vector<DirEntry> entries;
  fs.list(directory, Listing::details, [&](const DirEntry& entry) { entries.push_back(entry); });
  return entries;
}

void sync_directory(FileSystem& fs, const std::string& directory) {
  fs.sync_batch(directory)->sync();
}

}  // namespace quibol
