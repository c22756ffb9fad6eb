// Where the trees of tests that run the programs many times go.
#pragma once

#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

namespace quibol {

// Fast and roomy: /dev/shm, in memory, where the host has it (a flush there
// costs nothing, and the page cache is all a killed process leaves behind);
// the test's temporary directory otherwise.
inline std::filesystem::path memory_directory() {
  if (::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return ::testing::TempDir();
}

}  // namespace quibol
