// The display files a test hands the real quibol-view, in a temporary
// directory of their own.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace quibol {

inline const std::string viewer = QUIBOL_VIEW_BINARY;

class DisplayFiles : public testing::Test {
 protected:
  // The host path of a new file holding the bytes.
  std::string file(const std::string& name, const std::string& bytes) {
    dir_.write(name, bytes);
    return dir_.host(name);
  }

  TempTree dir_;
};

}  // namespace quibol
