#include "support/temp_tree.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

namespace quibol {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

TempTree::TempTree(const fs::path& parent) {
  const fs::path base = parent.empty() ? fs::path(::testing::TempDir()) : parent;
  // Trees are made from several threads at once: the name generator is
  // shared under a lock, and only the thread whose create_directory made the
  // root owns it.
  static std::mutex names_lock;
  static std::mt19937_64 names(std::random_device{}());
  fs::create_directories(base);
  for (;;) {
    {
      const std::lock_guard<std::mutex> hold(names_lock);
      root_ = base / ("quibol-test-" + std::to_string(names()));
    }
    if (fs::create_directory(root_))
      break;
  }
}

TempTree::~TempTree() {
  std::error_code ignored;
  // Read-only files and directories must not keep the tree from going.
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  std::error_code failed;
  fs::remove_all(root_, failed);
  if (failed)
    ADD_FAILURE() << "cannot remove " << root_.string() << ": " << failed.message();
}

fs::path TempTree::at(const std::string& relative) const {
  return relative.empty() ? root_ : root_ / fs::path(relative).make_preferred();
}

// The relative part keeps its bytes as they are: a host path is bytes to the
// program (code page 437 on Windows), which std::filesystem would take for
// another encoding there.
std::string TempTree::host(const std::string& relative) const {
  std::string path = root_.string();
  if (!relative.empty())
    path += static_cast<char>(fs::path::preferred_separator) + relative;
  return path;
}

std::string TempTree::host_directory(const std::string& relative) const {
  std::string path = host(relative);
  if (path.back() != static_cast<char>(fs::path::preferred_separator))
    path += static_cast<char>(fs::path::preferred_separator);
  return path;
}

void TempTree::write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = at(relative);
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
}

void TempTree::make_directory(const std::string& relative) const {
  fs::create_directories(at(relative));
}

void TempTree::make_read_only(const std::string& relative) const {
  fs::permissions(at(relative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

std::string TempTree::read(const std::string& relative) const {
  EXPECT_TRUE(fs::is_regular_file(at(relative))) << "no file " << relative;
  return read_file(at(relative));
}

std::string TempTree::contents(const std::string& relative) const {
  return read_file(at(relative));
}

bool TempTree::exists(const std::string& relative) const {
  return fs::exists(at(relative));
}

std::vector<std::string> TempTree::names(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(at(relative)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keys are taken lexically: the iterator's paths all begin with the root, and
// fs::relative would look up every component of every path on the disk.
std::map<std::string, std::string> TempTree::files() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (fs::is_regular_file(entry.symlink_status()))
      files[entry.path().lexically_relative(root_).generic_string()] = read_file(entry.path());
  }
  return files;
}

std::map<std::string, std::string> TempTree::snapshot() const {
  std::map<std::string, std::string> entries = files();
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.is_directory())
      entries[entry.path().lexically_relative(root_).generic_string() + "/"] = "";
  }
  return entries;
}

}  // namespace quibol
