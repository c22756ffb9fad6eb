// A QUIBOL installation in a temporary tree: home/ is the Wildcat home (the
// program's current directory, where QUIBOL.CFG lies), drive/ is drive C and
// drive/WILDCAT/QUIBOL/ the data directory C:\WILDCAT\QUIBOL\.
//
//   InstallationTree tree;
//   tree.write_home("QUIBOL.CFG", config_file({...}));
//   tree.write_data("17.DAT", crlf_lines(...));
//   const auto before = tree.files();
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/scoped_directory.h"
#include "support/temp_tree.h"

namespace quibol {

inline constexpr const char* data_directory_path = "C:\\WILDCAT\\QUIBOL\\";

class InstallationTree : public TempTree {
 public:
  explicit InstallationTree(const std::filesystem::path& parent = {});

  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path drive() const { return root() / "drive"; }
  std::filesystem::path data() const { return drive() / "WILDCAT" / "QUIBOL"; }

  void write_home(const std::string& name, const std::string& bytes) const;
  void write_data(const std::string& name, const std::string& bytes) const;
  std::string read_data(const std::string& name) const;
  bool has_data(const std::string& name) const;
  void make_data_read_only(const std::string& name) const;
  // The names of the data directory's entries, sorted.
  std::vector<std::string> data_names() const;

  // QUIBOL_DRIVE_C for the tree and no drive D; COMSPEC when `comspec` is
  // given.
  Environment environment(const std::string& comspec = {}) const;
};

// A test that runs in the Wildcat home of a fresh installation, as the
// program runs there.
class InHomeTest : public ::testing::Test {
 protected:
  InstallationTree tree;

 private:
  ScopedDirectory in_home_{tree.home()};
};

}  // namespace quibol
