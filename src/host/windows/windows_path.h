// Host paths as Windows is handed them. The program's host paths are code
// page 437 bytes, separated by "/" or "\"; Windows is given the absolute
// path in its "\\?\" form, which it takes literally: a player's file named
// CON or NUL is a file there, not a device, and no path is too long.
#pragma once

#include <string>
#include <vector>

namespace quibol {

// An absolute path taken apart: the root, "C:" or "\\server\share", and the
// names below it, with "." and ".." already resolved.
struct WindowsPath {
  std::wstring root;
  std::vector<std::wstring> names;

  // The usual absolute form, "C:\BBS\QUIBOL.IDX", for the sysop to read.
  std::wstring full() const;
  // The form Windows takes literally: "\\?\C:\BBS\QUIBOL.IDX", or
  // "\\?\UNC\server\share\..." for a share.
  std::wstring long_form() const;
  // The directory the last name is in; the root is its own directory.
  WindowsPath parent() const;
  // The last name; empty for the root.
  std::wstring name() const;
};

// The absolute path a host path names: a relative one is taken from the
// current directory, "\x" from the root of the current drive, "X:x" from
// that drive's current directory.
WindowsPath windows_path(const std::string& host_path);

}  // namespace quibol
