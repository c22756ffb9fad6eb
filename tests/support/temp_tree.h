// A directory tree of host files for one test, removed with everything in
// it when the object goes, with the byte-exact reads and writes the tests
// compare. Paths below the root are relative, '/' between their parts.
//
//   TempTree tree;
//   tree.write("WILDCAT/QUIBOL/17.DAT", crlf_lines({"Ann Smith", ...}));
//   files.open_file(1, tree.host("WILDCAT/QUIBOL/17.DAT"), FileMode::input);
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quibol {

class TempTree {
 public:
  // The tree goes below `parent`; below the test's temporary directory when
  // that is empty.
  explicit TempTree(const std::filesystem::path& parent = {});
  // Every file of the tree must be closed by then (a host may refuse to
  // remove an open one): a tree that cannot be removed fails the test.
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path at(const std::string& relative) const;
  // The host path as the program's file system takes it: of the root when
  // `relative` is empty.
  std::string host(const std::string& relative = {}) const;
  // The host path of the directory followed by the host's separator, for
  // the operations that append file names to a directory.
  std::string host_directory(const std::string& relative = {}) const;

  // Writes the bytes, making the directories on the way.
  void write(const std::string& relative, const std::string& bytes) const;
  void make_directory(const std::string& relative) const;
  // Clears the file's write permission, as DOS's read-only attribute.
  void make_read_only(const std::string& relative) const;
  // The bytes of a file; a test fails on a missing one.
  std::string read(const std::string& relative) const;
  // The bytes of a file; empty when it is missing.
  std::string contents(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // The names in a directory, sorted.
  std::vector<std::string> names(const std::string& relative = {}) const;

  // Every regular file below the root (links are not followed) with its
  // bytes, by its relative path.
  std::map<std::string, std::string> files() const;
  // The same with every directory as well (its path followed by '/', with
  // no bytes), to check that nothing at all changed.
  std::map<std::string, std::string> snapshot() const;

 private:
  std::filesystem::path root_;
};

// The bytes of a host file; empty when it is missing.
std::string read_file(const std::filesystem::path& path);
// Writes the bytes to a host file, replacing what it held.
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace quibol
