// DOS paths on the host. This module alone knows how a DOS path such as
// C:\WILDCAT\QUIBOL\17.DAT becomes a host path:
// - "\" and "/" both separate components;
// - "X:" at the start is the host directory named by QUIBOL_DRIVE_X (letter
//   in either case), or without it the drive_root of the host (the root on
//   POSIX, the drive itself on Windows);
// - a path starting with a separator is rooted at the host root, any other is
//   relative to the current directory;
// - names match without regard to case, component by component; where
//   several entries match, the exact spelling wins, then the first in byte
//   order; a name that matches nothing is used as given.
#pragma once

#include <optional>
#include <string>

#include "host/files.h"
#include "host/process.h"

namespace quibol {

class DosPaths {
 public:
  DosPaths(FileSystem& fs, ProcessEnvironment& processes) : fs_(fs), processes_(processes) {}

  std::string to_host(const std::string& dos_path) const;

  // The drive a DOS path begins with, when QUIBOL_DRIVE_X maps it to what is
  // no directory: "QUIBOL_DRIVE_C names /nowhere, which is no directory".
  std::optional<std::string> unmapped_drive(const std::string& dos_path) const;
  // A host path from the root, as the sysop is told it.
  std::string full_path(const std::string& host_path) const { return fs_.full_path(host_path); }

  // A DOS path split at its last separator: "C:\A\*.DAT" gives "C:\A\" and
  // "*.DAT"; "C:*.*" gives "C:" and "*.*".
  struct Split {
    std::string directory;
    std::string name;
  };
  static Split split_last(const std::string& dos_path);

 private:
  // The host directory of the path's drive letter, if it begins with one.
  std::optional<std::string> drive_of(const std::string& dos_path) const;

  FileSystem& fs_;
  ProcessEnvironment& processes_;
};

}  // namespace quibol
