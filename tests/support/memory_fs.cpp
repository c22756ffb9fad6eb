#include "support/memory_fs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "textio/error.h"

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

// A file opened in memory. It holds its node, so it keeps its data when the
// name is removed or renamed.
class MemoryFile : public HostFile {
 public:
  MemoryFile(MemoryFileSystem& fs, std::string path, std::shared_ptr<std::string> data,
             bool readable, bool writable)
      : fs_(fs),
        path_(std::move(path)),
        data_(std::move(data)),
        readable_(readable),
        writable_(writable) {}

  std::size_t read(char* buffer, std::size_t n) override {
    if (!readable_)
      raise(ErrorKind::bad_file_mode, "read " + path_ + ": not open for reading");
    const std::size_t left = position_ < data_->size() ? data_->size() - position_ : 0;
    const std::size_t got = std::min(n, left);
    std::copy_n(data_->data() + position_, got, buffer);
    position_ += got;
    fs_.record_read(path_, n, got);
    return got;
  }

  std::size_t write(const char* data, std::size_t n) override {
    if (!writable_)
      raise(ErrorKind::bad_file_mode, "write " + path_ + ": not open for writing");
    fs_.record_write(path_, data, n);
    // Bytes past the old end need room on the disk; a full disk takes what
    // still fits.
    const std::size_t overwritten =
        position_ < data_->size() ? std::min(n, data_->size() - position_) : 0;
    const auto room =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - overwritten, fs_.free_bytes("/")));
    const std::size_t put = overwritten + room;
    if (data_->size() < position_ + put)
      data_->resize(position_ + put);
    std::copy_n(data, put, data_->data() + position_);
    position_ += put;
    return put;
  }

  std::uint64_t size() override { return data_->size(); }
  void seek(std::uint64_t position) override { position_ = position; }
  void truncate(std::uint64_t length) override { data_->resize(length); }
  void sync() override {}

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  std::shared_ptr<std::string> data_;
  std::size_t position_ = 0;
  bool readable_;
  bool writable_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(const std::string& current_directory) {
  nodes_["/"] = std::make_shared<Node>(Node{EntryType::directory, {}, 0755});
  set_current_directory(current_directory);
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
    nodes_[parent] = std::make_shared<Node>(Node{EntryType::directory, {}, 0755});
  }
}

void MemoryFileSystem::add_file(const std::string& path, const std::string& contents) {
  const std::string at = resolved(path);
  make_parents(at);
  nodes_[at] = std::make_shared<Node>(Node{EntryType::file, contents, 0644});
}

void MemoryFileSystem::add_directory(const std::string& path) {
  const std::string at = resolved(path);
  make_parents(at);
  if (!find(at))
    nodes_[at] = std::make_shared<Node>(Node{EntryType::directory, {}, 0755});
}

void MemoryFileSystem::set_read_only(const std::string& path, bool read_only) {
  Node& node = *existing(resolved(path));
  node.mode = read_only ? node.mode & ~0222u : node.mode | 0200u;
}

void MemoryFileSystem::set_modified(const std::string& path, std::int64_t seconds) {
  existing(resolved(path))->modified = seconds;
}

void MemoryFileSystem::set_current_directory(const std::string& path) {
  current_directory_ = "/";
  current_directory_ = resolved(path);
  add_directory(current_directory_);
}

void MemoryFileSystem::set_environment(const std::string& name, const std::string& value) {
  environment_[name] = value;
}

void MemoryFileSystem::unset_environment(const std::string& name) {
  environment_.erase(name);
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

int MemoryFileSystem::reads_of(const std::string& path) const {
  const std::string at = resolved(path);
  return static_cast<int>(
      std::count_if(reads_.begin(), reads_.end(), [&](const Read& r) { return r.path == at; }));
}

int MemoryFileSystem::writes_to(const std::string& path) const {
  const std::string at = resolved(path);
  return static_cast<int>(
      std::count_if(writes_.begin(), writes_.end(), [&](const Write& w) { return w.path == at; }));
}

void MemoryFileSystem::clear_record() {
  reads_.clear();
  writes_.clear();
  removed_.clear();
  renamed_.clear();
  made_directories_.clear();
  runs_.clear();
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
  if (how == OpenHow::read) {
    if (!node)
      raise_missing(at, "open");
  } else if (node) {
    if (how == OpenHow::create_new)
      raise(ErrorKind::access_denied, "open " + at + ": exists");
    if ((node->mode & 0200) == 0)
      raise(ErrorKind::access_denied, "open " + at + ": read-only");
    if (how == OpenHow::write)
      node->data.clear();
  } else {
    require_parent(at);
    node = std::make_shared<Node>(Node{EntryType::file, {}, 0644});
    nodes_[at] = node;
  }
  // The file shares the node's bytes, so it writes through to the tree.
  const std::shared_ptr<std::string> data(node, &node->data);
  return std::make_unique<MemoryFile>(*this, at, data, how != OpenHow::write, how != OpenHow::read);
}

EntryType MemoryFileSystem::type_of(const std::string& path) {
  const NodePtr node = find(resolved(path));
  return node ? node->type : EntryType::none;
}

std::vector<DirEntry> MemoryFileSystem::list(const std::string& directory) {
  const std::string at = resolved(directory);
  const NodePtr node = find(at);
  if (!node || node->type != EntryType::directory) {
    raise(ErrorKind::path_not_found, "list " + at + ": no such directory");
  }
  std::vector<DirEntry> entries;
  for (const auto& [path, entry] : nodes_) {
    if (!is_below(path, at) || parent_of(path) != at)
      continue;
    entries.push_back({name_of(path), entry->type, entry->data.size(), entry->modified,
                       (entry->mode & 0200) == 0});
  }
  return entries;
}

std::vector<std::string> MemoryFileSystem::names_in(
    const std::string& directory, const std::function<bool(const std::string&)>& wanted) {
  std::vector<std::string> names;
  for (const DirEntry& entry : list(directory)) {
    if (wanted(entry.name))
      names.push_back(entry.name);
  }
  return names;
}

void MemoryFileSystem::remove_file(const std::string& path) {
  const std::string at = resolved(path);
  const NodePtr node = find(at);
  if (!node)
    raise_missing(at, "delete");
  if (node->type == EntryType::directory)
    raise(ErrorKind::access_denied, "delete " + at);
  if ((node->mode & 0200) == 0)
    raise(ErrorKind::access_denied, "delete " + at + ": read-only");
  nodes_.erase(at);
  removed_.push_back(at);
}

void MemoryFileSystem::make_directory(const std::string& path) {
  const std::string at = resolved(path);
  if (find(at))
    raise(ErrorKind::access_denied, "make directory " + at + ": exists");
  require_parent(at);
  nodes_[at] = std::make_shared<Node>(Node{EntryType::directory, {}, 0755});
  made_directories_.push_back(at);
}

void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string source = resolved(from);
  const std::string target = resolved(to);
  const NodePtr node = find(source);
  if (!node)
    raise_missing(source, "rename");
  require_parent(target);
  const NodePtr replaced = find(target);
  if (replaced && replaced->type == EntryType::directory) {
    raise(ErrorKind::access_denied, "rename onto the directory " + target);
  }
  // A directory takes everything below it along.
  std::vector<std::string> moving;
  for (const auto& [path, entry] : nodes_) {
    if (path == source || is_below(path, source))
      moving.push_back(path);
  }
  for (const std::string& path : moving) {
    const NodePtr moved = nodes_[path];
    nodes_.erase(path);
    nodes_[target + path.substr(source.size())] = moved;
  }
  renamed_.push_back({source, target});
}

unsigned MemoryFileSystem::permissions(const std::string& path) {
  return existing(resolved(path))->mode & 07777;
}

void MemoryFileSystem::set_permissions(const std::string& path, unsigned bits) {
  existing(resolved(path))->mode = bits & 07777;
}

std::uint64_t MemoryFileSystem::free_bytes(const std::string& path) {
  existing(resolved(path));
  const std::uint64_t used = used_bytes();
  return used < capacity_ ? capacity_ - used : 0;
}

std::optional<std::string> MemoryFileSystem::environment(const std::string& name) {
  const auto found = environment_.find(name);
  if (found == environment_.end())
    return std::nullopt;
  return found->second;
}

void MemoryFileSystem::run_program(const std::string& program,
                                   const std::vector<std::string>& args) {
  const NodePtr node = find(resolved(program));
  if (!node)
    raise(ErrorKind::file_not_found, "run " + program);
  if (node->type != EntryType::file)
    raise(ErrorKind::access_denied, "run " + program);
  runs_.push_back({program, args});
  if (on_run_)
    on_run_(runs_.back());
}

}  // namespace quibol
