// The wizard's tests run in the Wildcat home of an installation tree whose
// drive C holds an empty C:\WILDCAT\, as the wizard finds a new board.
#pragma once

#include <filesystem>

#include "support/installation_tree.h"

namespace quibol {

class InstallHome : public InHomeTest {
 protected:
  InstallHome() { std::filesystem::remove(tree.data()); }

  std::filesystem::path home() const { return tree.home(); }
  std::filesystem::path drive_c() const { return tree.drive(); }
  std::filesystem::path data_directory() const { return tree.data(); }
};

}  // namespace quibol
