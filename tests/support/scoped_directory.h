// The current directory changed for the life of the object, as a run of the
// program has the Wildcat home for it; the old one comes back afterwards.
#pragma once

#include <filesystem>
#include <system_error>

namespace quibol {

class ScopedDirectory {
 public:
  explicit ScopedDirectory(const std::filesystem::path& directory)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~ScopedDirectory() {
    // The tree that was current is removed afterwards: it must not be left
    // current, and a destructor must not throw.
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedDirectory(const ScopedDirectory&) = delete;
  ScopedDirectory& operator=(const ScopedDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace quibol
