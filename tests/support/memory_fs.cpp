#include "support/memory_fs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/error.h"

namespace quibol {

namespace {

std::string parent_of(const std::string& resolved_path) {
  const auto slash = resolved_path.rfind('/');
  return slash == 0 ? "/" : resolved_path.substr(0, slash);
}

std::string name_of(const std::string& resolved_path) {
  return resolved_path.substr(resolved_path.rfind('/') + 1);
}

bool is_below(const std::string& path, const std::string& directory) {
  const std::string prefix = directory == "/" ? "/" : directory + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

bool is_read_only(const MemoryFileSystem::Node& node) {
  return (node.owner.permissions & 0200) == 0;
}

MemoryFileSystem::NodePtr new_node(EntryType type, const std::string& data = {}) {
  auto node = std::make_shared<MemoryFileSystem::Node>();
  node->type = type;
  node->data = data;
  node->durable_data = data;
  node->owner.permissions = type == EntryType::directory ? 0755 : 0644;
  return node;
}

// A file opened in memory. It holds its node, so it keeps its data when the
// name is removed or renamed.
class MemoryFile : public HostFile {
 public:
  MemoryFile(MemoryFileSystem& fs, std::string path, MemoryFileSystem::NodePtr node, bool readable,
             bool writable)
      : fs_(fs),
        path_(std::move(path)),
        node_(std::move(node)),
        readable_(readable),
        writable_(writable) {}

  const MemoryFileSystem::NodePtr& node() const { return node_; }

  std::size_t read(char* buffer, std::size_t n) override {
    if (!readable_)
      raise(ErrorKind::bad_file_mode, "read " + path_ + ": not open for reading");
    const std::string& data = node_->data;
    const std::size_t left = position_ < data.size() ? data.size() - position_ : 0;
    const std::size_t got = std::min(n, left);
    std::copy_n(data.data() + position_, got, buffer);
    position_ += got;
    fs_.record_read(path_, n, got);
    return got;
  }

  std::size_t write(const char* data, std::size_t n) override {
    if (!writable_)
      raise(ErrorKind::bad_file_mode, "write " + path_ + ": not open for writing");
    fs_.record_write(path_, data, n);
    std::string& bytes = node_->data;
    // Bytes past the old end need room on the disk; a full disk takes what
    // still fits.
    const std::size_t overwritten =
        position_ < bytes.size() ? std::min(n, bytes.size() - position_) : 0;
    const auto room =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - overwritten, fs_.free_bytes("/")));
    const std::size_t put = overwritten + room;
    if (bytes.size() < position_ + put)
      bytes.resize(position_ + put);
    std::copy_n(data, put, bytes.data() + position_);
    position_ += put;
    return put;
  }

  std::uint64_t size() override { return node_->data.size(); }
  void seek(std::uint64_t position) override { position_ = position; }
  void truncate(std::uint64_t length) override { node_->data.resize(length); }
  void sync() override { node_->durable_data = node_->data; }
  FileOwner owner() override { return node_->owner; }
  bool set_owner(const FileOwner& owner) override {
    node_->owner = owner;
    return true;
  }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  MemoryFileSystem::NodePtr node_;
  std::size_t position_ = 0;
  bool readable_;
  bool writable_;
};

class MemoryBatch : public SyncBatch {
 public:
  MemoryBatch(MemoryFileSystem& fs, std::string directory)
      : fs_(fs), directory_(std::move(directory)) {}
  void add(HostFile& file) override { nodes_.push_back(dynamic_cast<MemoryFile&>(file).node()); }
  void sync() override {
    for (const MemoryFileSystem::NodePtr& node : nodes_)
      node->durable_data = node->data;
    nodes_.clear();
    fs_.sync_names_in(directory_);
  }

 private:
  MemoryFileSystem& fs_;
  std::string directory_;
  std::vector<MemoryFileSystem::NodePtr> nodes_;
};

class MemoryLock : public HostLock {
 public:
  explicit MemoryLock(std::function<void(bool keep_file)> release) : release_(std::move(release)) {}
  ~MemoryLock() override { release_(kept_); }
  MemoryLock(const MemoryLock&) = delete;
  MemoryLock& operator=(const MemoryLock&) = delete;

  void keep_file() override { kept_ = true; }

 private:
  std::function<void(bool)> release_;
  bool kept_ = false;
};

}  // namespace

std::string MemoryFileSystem::Operation::directory() const {
  return parent_of(kind == Kind::rename ? to : path);
}

void MemoryFileSystem::apply(Tree& tree, const Operation& operation) {
  switch (operation.kind) {
    case Operation::Kind::create:
      tree[operation.path] = operation.node;
      return;
    case Operation::Kind::remove:
      tree.erase(operation.path);
      return;
    case Operation::Kind::rename: {
      // A directory takes everything below it along.
      std::vector<std::string> moving;
      for (const auto& [path, node] : tree) {
        if (path == operation.path || is_below(path, operation.path))
          moving.push_back(path);
      }
      for (const std::string& path : moving) {
        const NodePtr moved = tree[path];
        tree.erase(path);
        tree[operation.to + path.substr(operation.path.size())] = moved;
      }
      return;
    }
  }
}

MemoryFileSystem::MemoryFileSystem(const std::string& current_directory) {
  set_up("/", new_node(EntryType::directory));
  set_current_directory(current_directory);
}

void MemoryFileSystem::set_up(const std::string& resolved_path, NodePtr node) {
  nodes_[resolved_path] = node;
  durable_nodes_[resolved_path] = std::move(node);
}

void MemoryFileSystem::perform(Operation operation) {
  apply(nodes_, operation);
  pending_.push_back(std::move(operation));
}

MemoryFileSystem MemoryFileSystem::after_power_loss(std::size_t kept) const {
  return rebuilt(kept, false);
}

MemoryFileSystem MemoryFileSystem::rebuilt(std::size_t kept, bool live_data) const {
  Tree tree = durable_nodes_;
  for (std::size_t n = 0; n < kept && n < pending_.size(); ++n)
    apply(tree, pending_[n]);
  MemoryFileSystem fs(current_directory_);
  fs.nodes_.clear();
  fs.durable_nodes_.clear();
  for (const auto& [path, node] : tree) {
    auto copy = std::make_shared<Node>(*node);
    if (!live_data)
      copy->data = node->durable_data;
    copy->durable_data = copy->data;
    fs.set_up(path, std::move(copy));
  }
  fs.capacity_ = capacity_;
  fs.random_state_ = random_state_;
  return fs;
}

std::string MemoryFileSystem::resolved(const std::string& path) const {
  const std::string full = !path.empty() && path[0] == '/' ? path : current_directory_ + "/" + path;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < full.size()) {
    const auto end = std::min(full.find('/', i), full.size());
    const std::string part = full.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts)
    normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

MemoryFileSystem::NodePtr MemoryFileSystem::find(const std::string& resolved_path) const {
  const auto found = nodes_.find(resolved_path);
  return found == nodes_.end() ? nullptr : found->second;
}

void MemoryFileSystem::raise_missing(const std::string& resolved_path,
                                     const std::string& what) const {
  const NodePtr parent = find(parent_of(resolved_path));
  const bool in_directory = parent && parent->type == EntryType::directory;
  raise(in_directory ? ErrorKind::file_not_found : ErrorKind::path_not_found,
        what + " " + resolved_path);
}

MemoryFileSystem::NodePtr MemoryFileSystem::existing(const std::string& resolved_path) const {
  NodePtr node = find(resolved_path);
  if (!node)
    raise_missing(resolved_path, "no such entry:");
  return node;
}

void MemoryFileSystem::require_parent(const std::string& resolved_path) const {
  const NodePtr parent = find(parent_of(resolved_path));
  if (!parent || parent->type != EntryType::directory) {
    raise(ErrorKind::path_not_found, "no directory for " + resolved_path);
  }
}

void MemoryFileSystem::make_parents(const std::string& resolved_path) {
  for (std::string parent = parent_of(resolved_path); !find(parent); parent = parent_of(parent)) {
    set_up(parent, new_node(EntryType::directory));
  }
}

void MemoryFileSystem::add_file(const std::string& path, const std::string& contents) {
  const std::string at = resolved(path);
  make_parents(at);
  set_up(at, new_node(EntryType::file, contents));
}

void MemoryFileSystem::add_directory(const std::string& path) {
  const std::string at = resolved(path);
  make_parents(at);
  if (!find(at))
    set_up(at, new_node(EntryType::directory));
}

void MemoryFileSystem::set_read_only(const std::string& path, bool read_only) {
  unsigned& bits = existing(resolved(path))->owner.permissions;
  bits = read_only ? bits & ~0222u : bits | 0200u;
}

unsigned MemoryFileSystem::permissions(const std::string& path) const {
  return existing(resolved(path))->owner.permissions;
}

void MemoryFileSystem::set_permissions(const std::string& path, unsigned bits) {
  existing(resolved(path))->owner.permissions = bits;
}

void MemoryFileSystem::set_modified(const std::string& path, std::int64_t seconds) {
  existing(resolved(path))->modified = seconds;
}

void MemoryFileSystem::set_current_directory(const std::string& path) {
  // From the root, whether or not the path starts with a slash.
  current_directory_ = resolved("/" + path);
  add_directory(current_directory_);
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return find(resolved(path)) != nullptr;
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  const NodePtr node = find(resolved(path));
  if (!node || node->type != EntryType::file) {
    ADD_FAILURE() << "no file " << resolved(path);
    return {};
  }
  return node->data;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> all;
  for (const auto& [path, node] : nodes_)
    all.push_back(path);
  return all;
}

std::map<std::string, std::string> MemoryFileSystem::files() const {
  std::map<std::string, std::string> all;
  for (const auto& [path, node] : nodes_) {
    if (node->type == EntryType::file)
      all[path] = node->data;
  }
  return all;
}

void MemoryFileSystem::record_read(const std::string& path, std::size_t asked, std::size_t got) {
  reads_.push_back({path, asked, got});
}

void MemoryFileSystem::record_write(const std::string& path, const char* data, std::size_t n) {
  writes_.push_back({path, std::string(data, n)});
}

std::uint64_t MemoryFileSystem::used_bytes() const {
  std::uint64_t used = 0;
  for (const auto& [path, node] : nodes_)
    used += node->data.size();
  return used;
}

std::unique_ptr<HostFile> MemoryFileSystem::open(const std::string& path, OpenHow how) {
  const std::string at = resolved(path);
  NodePtr node = find(at);
  if (node && node->type == EntryType::directory) {
    raise(ErrorKind::access_denied, "open " + at + ": a directory");
  }
  if (node && node->type != EntryType::file) {
    raise(how == OpenHow::read ? ErrorKind::file_not_found : ErrorKind::access_denied,
          "open " + at + ": not a regular file");
  }
  if (how == OpenHow::read || how == OpenHow::modify) {
    if (!node)
      raise_missing(at, "open");
  } else if (node && how == OpenHow::create_new) {
    raise(ErrorKind::access_denied, "open " + at + ": exists");
  }
  if (node && how != OpenHow::read && is_read_only(*node))
    raise(ErrorKind::access_denied, "open " + at + ": read-only");
  if (!node) {
    require_parent(at);
    node = new_node(EntryType::file);
    node->durable_data.clear();
    perform({Operation::Kind::create, at, {}, node});
  } else if (how == OpenHow::write) {
    node->data.clear();
  }
  const bool readable =
      how == OpenHow::read || how == OpenHow::update || how == OpenHow::create_new;
  return std::make_unique<MemoryFile>(*this, at, node, readable, how != OpenHow::read);
}

std::optional<FileStatus> MemoryFileSystem::status(const std::string& path) {
  const NodePtr node = find(resolved(path));
  if (!node)
    return std::nullopt;
  return FileStatus{node->type, false, node->owner};
}

void MemoryFileSystem::list(const std::string& directory, Listing,
                            const std::function<void(const DirEntry&)>& visit) {
  const std::string at = resolved(directory);
  const NodePtr node = find(at);
  if (!node || node->type != EntryType::directory) {
    raise(ErrorKind::path_not_found, "list " + at + ": no such directory");
  }
  // Collected first: the visit may remove the entry it is given.
  std::vector<DirEntry> entries;
  for (const auto& [path, entry] : nodes_) {
    if (!is_below(path, at) || parent_of(path) != at)
      continue;
    entries.push_back(
        {name_of(path), entry->type, entry->data.size(), entry->modified, is_read_only(*entry)});
  }
  for (const DirEntry& entry : entries)
    visit(entry);
}

void MemoryFileSystem::remove_file(const std::string& path) {
  const std::string at = resolved(path);
  const NodePtr node = find(at);
  if (!node)
    raise_missing(at, "delete");
  if (node->type == EntryType::directory)
    raise(ErrorKind::access_denied, "delete " + at);
  if (is_read_only(*node))
    raise(ErrorKind::access_denied, "delete " + at + ": read-only");
  perform({Operation::Kind::remove, at, {}, {}});
  removed_.push_back(at);
}

void MemoryFileSystem::make_directory(const std::string& path) {
  const std::string at = resolved(path);
  if (find(at))
    raise(ErrorKind::access_denied, "make directory " + at + ": exists");
  require_parent(at);
  perform({Operation::Kind::create, at, {}, new_node(EntryType::directory)});
  made_directories_.push_back(at);
}

void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string source = resolved(from);
  const std::string target = resolved(to);
  if (!find(source))
    raise_missing(source, "rename");
  require_parent(target);
  const NodePtr replaced = find(target);
  if (replaced && replaced->type == EntryType::directory) {
    raise(ErrorKind::access_denied, "rename onto the directory " + target);
  }
  perform({Operation::Kind::rename, source, target, {}});
  renamed_.push_back({source, target});
}

void MemoryFileSystem::sync_names_in(const std::string& at) {
  std::vector<Operation> still_pending;
  for (Operation& operation : pending_) {
    if (operation.directory() == at)
      apply(durable_nodes_, operation);
    else
      still_pending.push_back(std::move(operation));
  }
  pending_ = std::move(still_pending);
}

std::unique_ptr<SyncBatch> MemoryFileSystem::sync_batch(const std::string& directory) {
  const std::string at = resolved(directory);
  const NodePtr node = find(at);
  if (!node || node->type != EntryType::directory)
    raise(ErrorKind::path_not_found, "sync " + at + ": not a directory");
  return std::make_unique<MemoryBatch>(*this, at);
}

std::unique_ptr<HostLock> MemoryFileSystem::try_lock(const std::string& path) {
  const std::string at = resolved(path);
  if (held_locks_.count(at))
    return nullptr;
  open(at, OpenHow::update);
  held_locks_.insert(at);
  return std::make_unique<MemoryLock>([this, at](bool keep_file) { release_lock(at, keep_file); });
}

bool MemoryFileSystem::lock_is_held(const std::string& path) {
  return held_locks_.count(resolved(path)) > 0;
}

std::optional<Error> MemoryFileSystem::write_refusal(const std::string& path, HostFile*) {
  const std::string at = resolved(path);
  const NodePtr node = find(at);
  if (!node)
    return Error(ErrorKind::file_not_found, "open " + at + ": no such file");
  if (node->type != EntryType::file && node->type != EntryType::directory)
    return Error(ErrorKind::access_denied, "open " + at + ": not a regular file");
  if (is_read_only(*node))
    return Error(ErrorKind::access_denied, "open " + at + ": read-only");
  return std::nullopt;
}

void MemoryFileSystem::release_lock(const std::string& path, bool keep_file) {
  if (frozen_)
    return;
  held_locks_.erase(path);
  if (!keep_file && find(path))
    perform({Operation::Kind::remove, path, {}, {}});
}

std::uint64_t MemoryFileSystem::free_bytes(const std::string& path) {
  existing(resolved(path));
  const std::uint64_t used = used_bytes();
  return used < capacity_ ? capacity_ - used : 0;
}

std::uint64_t MemoryFileSystem::random_number() {
  // splitmix64: the same names in every run of a test.
  std::uint64_t z = (random_state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace quibol
