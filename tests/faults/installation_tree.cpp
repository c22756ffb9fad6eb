/*
 * Makes a throwaway installation on disk and the text of the files that go into it. Record
 * contents depend on the seed alone, so a test can compute what it expects instead of storing it.
 * The legacy and reset variants are cut or edited from player_lines by fixed position, so a change
 * in its line order must be carried into them. A tree owns its root directory from construction to
 * destruction.
 */
#include "faults/installation_tree.h"

#include <array>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace quibol {

namespace fs = std::filesystem;

namespace {

// Seed 17 gives {2, 2, 0, 0, 0, 0}, a score of 4; seed 23 gives {3, 2, 0, 0, 0, 0}, a score of 5.
// The fourth counter is 1 only for multiples of 97.
std::array<int, 6> matches_of_seed(int seed) {
  return {seed % 5, seed % 3, seed % 2 == 0 ? 1 : 0, seed % 97 == 0 ? 1 : 0, 0, 0};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

// With a file that did not open, the first iterator already equals the end one, which gives the
// empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> current_config() {
  return {data_directory_path, "30", "Y", "Y", "30", "W", "0", "0", ""};
}

std::vector<std::string> legacy_config() {
  return {data_directory_path, "30", "Y"};
}

std::vector<std::string> player_lines(int seed) {
  std::vector<std::string> lines = {
      "Player " + std::to_string(seed),
      "P" + std::to_string(seed),
      std::to_string(10 + seed % 50),
      std::to_string(1 + seed % 30),
      "12.5",
      std::to_string(seed % 7) + ".25",
      std::to_string(seed % 20),
  };
  // The six counters take indices 7 to 12, the total line index 13 and the reserved "0" index 14.
  for (int count : matches_of_seed(seed))
    lines.push_back(std::to_string(count));
  lines.push_back(std::to_string(1000 + seed));
  lines.push_back("0");
  return lines;
}

int score_of_seed(int seed) {
  int score = 0;
  for (int count : matches_of_seed(seed))
    score += count;
  return score;
}

std::vector<std::string> legacy_player_lines(int seed) {
  std::vector<std::string> lines = player_lines(seed);
  // Keeps the record up to its last match counter, so score_of_seed holds for the legacy layout as
  // well.
  lines.resize(13);
  return lines;
}

std::vector<std::string> reset_player_lines(int seed, int bulk_time) {
  std::vector<std::string> lines = player_lines(seed);
  // For seed 17 and a bulk time of 30, "27" becomes "57".
  lines[2] = std::to_string(std::stoi(lines[2]) + bulk_time);
  // Stops before index 13, so the 1000 + seed line survives the reset.
  for (int n = 3; n < 13; ++n)
    lines[n] = "0";
  lines[14] = "0";
  return lines;
}

std::string plain_screen(int row, const std::string& text) {
  if (row == 0)
    return {};
  // Row 11 gives ten newlines before the text; the blank rows below it leave nothing.
  return std::string(static_cast<std::size_t>(row - 1), '\n') + text + "\n";
}

bool is_leftover_name(const std::string& name) {
  return name.starts_with("~") || name.ends_with(".$$$");
}

InstallationTree::InstallationTree(const fs::path& parent) {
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
      root_ = base / ("quibol-tree-" + std::to_string(names()));
    }
    // False means the directory already exists, so another name is drawn; other errors throw and
    // end the loop.
    if (fs::create_directory(root_))
      break;
  }
  fs::create_directories(data());
  fs::create_directories(home());
}

InstallationTree::~InstallationTree() {
  // Taking the error code keeps remove_all from throwing out of the destructor, which would end
  // the test program.
  std::error_code ignored;
  // A test may have left files read-only; the owner can still remove them.
  fs::remove_all(root_, ignored);
}

void InstallationTree::write_home(const std::string& name, const std::string& bytes) const {
  write_file(home() / name, bytes);
}

void InstallationTree::write_data(const std::string& name, const std::string& bytes) const {
  write_file(data() / name, bytes);
}

std::string InstallationTree::read_data(const std::string& name) const {
  return read_file(data() / name);
}

std::map<std::string, std::string> InstallationTree::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    // Directories are skipped, so an empty one that appears or vanishes does not change a
    // snapshot. Keys use forward slashes, as in "drive/WILDCAT/QUIBOL/17.DAT".
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root_).generic_string()] = read_file(entry.path());
  }
  return files;
}

std::vector<std::string> InstallationTree::data_names() const {
  std::vector<std::string> names;
  // The order of the entries is unspecified, so sort them before comparing lists.
  for (const auto& entry : fs::directory_iterator(data()))
    names.push_back(entry.path().filename().string());
  return names;
}

Environment InstallationTree::environment(const std::string& comspec) const {
  Environment settings = {{"QUIBOL_DRIVE_C", drive().string()}};
  // An empty `comspec` leaves the variable out of the list instead of setting it to an empty
  // value.
  if (!comspec.empty())
    settings.push_back({"COMSPEC", comspec});
  return settings;
}

}  // namespace quibol
