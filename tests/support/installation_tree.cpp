/*
 * Makes the home and data directories under the temporary root on construction, and from then on
 * turns plain file names into paths below them for the TempTree methods that do the work.
 */
#include "support/installation_tree.h"

namespace quibol {

namespace fs = std::filesystem;

namespace {

// Relative to the root, and ending in a slash because names are appended directly. They must name
// the same directories as home() and data() in the header, which the constructor creates.
const std::string home_part = "home/";
const std::string data_part = "drive/WILDCAT/QUIBOL/";

}  // namespace

InstallationTree::InstallationTree(const fs::path& parent) : TempTree(parent) {
  fs::create_directories(home());
  fs::create_directories(data());
}

void InstallationTree::write_home(const std::string& name, const std::string& bytes) const {
  write(home_part + name, bytes);
}

void InstallationTree::write_data(const std::string& name, const std::string& bytes) const {
  write(data_part + name, bytes);
}

std::string InstallationTree::read_data(const std::string& name) const {
  return contents(data_part + name);
}

bool InstallationTree::has_data(const std::string& name) const {
  return exists(data_part + name);
}

void InstallationTree::make_data_read_only(const std::string& name) const {
  make_read_only(data_part + name);
}

std::vector<std::string> InstallationTree::data_names() const {
  return names(data_part);
}

Environment InstallationTree::environment(const std::string& comspec) const {
  Environment settings = {{"QUIBOL_DRIVE_C", drive().string()}, {"QUIBOL_DRIVE_D", std::nullopt}};
  if (!comspec.empty())
    settings.push_back({"COMSPEC", comspec});
  return settings;
}

}  // namespace quibol
