// A FileSystem held in memory: a tree of files and directories under host
// style absolute paths, a current directory for relative paths, and a record
// of every read, write, removal and rename, so that a test sees exactly what
// the program asked of the host:
//
//   MemoryFileSystem fs("/srv/bbs/WILDCAT");
//   fs.add_file("/srv/bbs/WILDCAT/QUIBOL/17.DAT", "Ann\r\n");
//   ...
//   EXPECT_EQ(fs.contents("/srv/bbs/WILDCAT/QUIBOL/17.DAT"), "Ann\r\n");
//   EXPECT_EQ(fs.writes().size(), 2u);
//
// Failures raise the kinds the host file system raises for the same cause.
// Open files keep their data when they are removed or renamed, as on the
// host. Paths in the record are absolute and normalised.
//
// It also plays a disk that loses power. It remembers what is durable: a
// file's data once the file is synced (alone or in a batch), and a creation,
// rename or removal once its directory is synced; what the tree held when it
// was set up is durable from the start. after_power_loss gives the tree a
// crash leaves: every file with its durable data only, and of the directory
// operations not yet durable only the first `kept`, in the order they were
// made, as a disk may have written some of them before it stopped.
//
//   MemoryFileSystem crashed = fs.after_power_loss(2);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace quibol {

class MemoryFileSystem : public FileSystem {
 public:
  struct Read {
    std::string path;
    std::size_t asked = 0;
    std::size_t got = 0;
  };
  struct Write {
    std::string path;
    std::string data;  // what the program asked to write
  };
  struct Rename {
    std::string from;
    std::string to;
  };

  explicit MemoryFileSystem(const std::string& current_directory = "/");
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;
  MemoryFileSystem(MemoryFileSystem&&) = default;

  // Setting up, durable at once. Missing parent directories are made as
  // needed.
  void add_file(const std::string& path, const std::string& contents = {});
  void add_directory(const std::string& path);
  void set_read_only(const std::string& path, bool read_only = true);
  void set_modified(const std::string& path, std::int64_t seconds);
  void set_current_directory(const std::string& path);
  // The size of the disk: a write that does not fit takes what still fits.
  void set_capacity(std::uint64_t bytes) { capacity_ = bytes; }
  // What the files hold together.
  std::uint64_t used_bytes() const;
  unsigned permissions(const std::string& path) const;
  void set_permissions(const std::string& path, unsigned bits);

  // Looking at the tree.
  bool exists(const std::string& path) const;
  // The bytes of an existing file; fails the test otherwise.
  std::string contents(const std::string& path) const;
  // Every path in the tree, directories too, in byte order.
  std::vector<std::string> paths() const;
  // Every file with its bytes.
  std::map<std::string, std::string> files() const;
  // `path` as the file system resolves it: absolute and normalised.
  std::string resolved(const std::string& path) const;

  // Power loss.
  // The creations, renames and removals not yet durable.
  std::size_t unsynced_operations() const { return pending_.size(); }
  // The tree a power loss leaves, with the first `kept` operations that
  // were not durable; the current directory stays.
  MemoryFileSystem after_power_loss(std::size_t kept) const;
  // The power is gone: nothing changes the tree any more (the locks the
  // program held stay behind, as a killed run leaves them).
  void freeze() { frozen_ = true; }
  // A copy of the tree as it stands, all of it durable.
  MemoryFileSystem copy() const { return rebuilt(pending_.size(), true); }

  // What was done.
  const std::vector<Read>& reads() const { return reads_; }
  const std::vector<Write>& writes() const { return writes_; }
  const std::vector<std::string>& removed() const { return removed_; }
  const std::vector<Rename>& renamed() const { return renamed_; }
  const std::vector<std::string>& made_directories() const { return made_directories_; }

  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override;
  std::optional<FileStatus> status(const std::string& path) override;
  void list(const std::string& directory, Listing listing,
            const std::function<void(const DirEntry&)>& visit) override;
  void remove_file(const std::string& path) override;
  void make_directory(const std::string& path) override;
  void rename(const std::string& from, const std::string& to) override;
  std::unique_ptr<SyncBatch> sync_batch(const std::string& directory) override;
  // What a batch's sync does besides its files: the names made, renamed and
  // removed in the directory (a full path) made durable.
  void sync_names_in(const std::string& directory);
  // Judged by the read-only bit alone, of a file or a directory.
  std::optional<Error> write_refusal(const std::string& path, HostFile* opened) override;
  std::unique_ptr<HostLock> try_lock(const std::string& path) override;
  bool lock_is_held(const std::string& path) override;
  std::uint64_t free_bytes(const std::string& path) override;
  std::uint64_t random_number() override;
  std::string full_path(const std::string& path) override { return resolved(path); }
  bool names_ignore_case() const override { return false; }

  // What the files opened here report back.
  void record_read(const std::string& path, std::size_t asked, std::size_t got);
  void record_write(const std::string& path, const char* data, std::size_t n);

  struct Node {
    EntryType type = EntryType::file;
    std::string data;
    std::string durable_data;
    FileOwner owner;
    std::int64_t modified = 0;
  };
  using NodePtr = std::shared_ptr<Node>;

 private:
  using Tree = std::map<std::string, NodePtr>;
  // A creation, rename or removal, applied to the tree as it is made and to
  // the durable tree once its directory is synced.
  struct Operation {
    enum class Kind { create, rename, remove } kind;
    std::string path;  // created, removed, or renamed from
    std::string to;    // renamed to
    NodePtr node;      // created
    std::string directory() const;
  };

  static void apply(Tree& tree, const Operation& operation);
  // The tree with the first `kept` operations that were not durable, and the
  // files' data as they stand or as they were last synced.
  MemoryFileSystem rebuilt(std::size_t kept, bool live_data) const;
  void perform(Operation operation);
  void release_lock(const std::string& path, bool keep_file);

  NodePtr find(const std::string& resolved_path) const;
  // The node of an existing file or directory; raises as the host would.
  NodePtr existing(const std::string& resolved_path) const;
  // The directory a new entry goes in; raises path-not-found without it.
  void require_parent(const std::string& resolved_path) const;
  [[noreturn]] void raise_missing(const std::string& resolved_path, const std::string& what) const;
  void make_parents(const std::string& resolved_path);
  void set_up(const std::string& resolved_path, NodePtr node);

  std::string current_directory_;
  Tree nodes_;
  Tree durable_nodes_;
  std::vector<Operation> pending_;
  std::uint64_t capacity_ = 1ull << 30;
  std::uint64_t random_state_ = 0x5157494C;
  std::set<std::string> held_locks_;
  bool frozen_ = false;

  std::vector<Read> reads_;
  std::vector<Write> writes_;
  std::vector<std::string> removed_;
  std::vector<Rename> renamed_;
  std::vector<std::string> made_directories_;
};

}  // namespace quibol
