// A QUIBOL installation in a temporary tree, for the fault and crash tests:
// home/ is the program's current directory (QUIBOL.CFG), drive/ is drive C,
// and drive/WILDCAT/QUIBOL/ is the data directory C:\WILDCAT\QUIBOL\.
//
//   InstallationTree tree;
//   tree.write_home("QUIBOL.CFG", crlf(current_config()));
//   tree.write_data("17.DAT", crlf(player_lines(17)));
//   auto before = tree.snapshot();
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace quibol {

inline constexpr const char* data_directory_path = "C:\\WILDCAT\\QUIBOL\\";

// Every line followed by CR LF.
std::string crlf(const std::vector<std::string>& lines);

// The six value lines of a configuration with bulk time 30 for a weekly
// game, followed by the reserved lines and the empty line.
std::vector<std::string> current_config();
// Lines 1 to 3 of a configuration of the older versions.
std::vector<std::string> legacy_config();

// The 15 lines of a player record whose values follow from the seed; the
// score (the sum of the match counters) is score_of_seed(seed).
std::vector<std::string> player_lines(int seed);
int score_of_seed(int seed);
// Its first 13 lines: the layout of the older versions.
std::vector<std::string> legacy_player_lines(int seed);
// What the period close leaves of the record: the period statistics and the
// reserved line "0", Banked Time increased by `bulk_time` for the winner.
std::vector<std::string> reset_player_lines(int seed, int bulk_time = 0);

// What a run with standard output on a pipe or a file leaves there: its
// final screen as plain text, here one that holds `text` alone on `row`
// (row 0: the empty screen, which leaves nothing).
std::string plain_screen(int row, const std::string& text);

// True for the names of the files the program keeps only while it runs:
// temporary and staged files, the close's journal and its lock.
bool is_leftover_name(const std::string& name);

class InstallationTree {
 public:
  // The tree goes below `parent` (the test's temporary directory when empty).
  explicit InstallationTree(const std::filesystem::path& parent = {});
  ~InstallationTree();
  InstallationTree(const InstallationTree&) = delete;
  InstallationTree& operator=(const InstallationTree&) = delete;

  std::filesystem::path root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path drive() const { return root_ / "drive"; }
  std::filesystem::path data() const { return root_ / "drive" / "WILDCAT" / "QUIBOL"; }

  void write_home(const std::string& name, const std::string& bytes) const;
  void write_data(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it is missing.
  std::string read_data(const std::string& name) const;

  // Every file below the root, by its path relative to the root.
  std::map<std::string, std::string> snapshot() const;
  // The names of the data directory's entries.
  std::vector<std::string> data_names() const;

  // QUIBOL_DRIVE_C for the tree, and COMSPEC when `comspec` is given.
  Environment environment(const std::string& comspec = {}) const;

 private:
  std::filesystem::path root_;
};

}  // namespace quibol
