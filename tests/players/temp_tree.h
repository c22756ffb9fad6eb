// A directory tree of host files for one test, removed afterwards, with the
// byte-exact reads and writes the file tests compare.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace quibol {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The host path of a path relative to the root, as text.
  std::string host(const std::string& relative = {}) const;

  // Writes the bytes, making the directories on the way.
  void write(const std::string& relative, const std::string& bytes) const;
  void make_directory(const std::string& relative) const;
  // The bytes of a file; a test fails on a missing one.
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // The names in a directory, sorted.
  std::vector<std::string> names(const std::string& relative = {}) const;
  // Every path under the root with the bytes of each file, one per line, for
  // checking that nothing changed.
  std::string snapshot() const;

 private:
  std::filesystem::path root_;
};

// The lines of a text file: each line followed by CR LF.
std::string dos_lines(std::initializer_list<std::string> lines);
std::string dos_lines(const std::vector<std::string>& lines);

}  // namespace quibol
