// DOS paths on the host. This module alone knows how a DOS path such as
// C:\WILDCAT\QUIBOL\17.DAT becomes a host path:
// - "\" and "/" both separate components;
// - "X:" at the start is the host directory named by QUIBOL_DRIVE_X (letter
//   in either case), or the host root without it;
// - a path starting with a separator is rooted at the host root, any other is
//   relative to the current directory;
// - names match without regard to case, component by component; where
//   several entries match, the exact spelling wins, then the first in byte
//   order; a name that matches nothing is used as given.
#pragma once

#include <string>

#include "textio/host.h"

namespace quibol {

class DosPaths {
 public:
  explicit DosPaths(FileSystem& fs) : fs_(fs) {}

  std::string to_host(const std::string& dos_path) const;

  // A DOS path split at its last separator: "C:\A\*.DAT" gives "C:\A\" and
  // "*.DAT"; "C:*.*" gives "C:" and "*.*".
  struct Split {
    std::string directory;
    std::string name;
  };
  static Split split_last(const std::string& dos_path);

 private:
  FileSystem& fs_;
};

// DOS wildcard match of one file name against a pattern of the last path
// component, without regard to case: the name and the extension are matched
// apart, "*" takes the rest of its part and "?" one character or none at the
// part's end; "*.*" matches every name.
bool dos_name_matches(const std::string& pattern, const std::string& name);

}  // namespace quibol
