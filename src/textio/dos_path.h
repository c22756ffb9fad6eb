// DOS paths on the host. This module alone knows how a DOS path such as
// C:\WILDCAT\QUIBOL\17.DAT becomes a host path:
// - "\" and "/" both separate components;
// - "X:" at the start is the host directory named by QUIBOL_DRIVE_X (letter
//   in either case), or without it the drive_root of the host (the root on
//   POSIX, the drive itself on Windows);
// - a path starting with a separator is rooted at the host root, any other is
//   relative to the current directory;
// - on a host whose file system finds names whatever their case (Windows),
//   the components are the host's names as they stand;
// - elsewhere (POSIX) a component is found by its spelling in UTF-8 (a byte
//   128-255 is one character of code page 437), then by its bytes as they
//   are, then without regard to case (fold_case: the letters code page 437
//   has in both cases); of several entries that match so, the first in byte
//   order wins. A name that matches nothing is spelt in UTF-8, as a new
//   name is made;
// - on both, a name that DIR shows as the short name of an entry whose own
//   name does not fit 8.3 (123456~1.DAT for 123456789.DAT, 1A~1.DAT for the
//   second of 1A.DAT and 1a.DAT) names that entry, found by the rule DIR
//   shows it by (shown_names), when no entry has that name itself.
// A directory is read at most once for the case-blind match, from the first
// name that it does not hold as spelt: what it held is kept for the rest of
// the run, as it is and folded, and every later name in it is looked up
// there, so that a pass over many ids without records costs one reading. A
// directory that cannot be read raises, as a missing one does not.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/process.h"

namespace quibol {

class DosPaths {
 public:
  DosPaths(FileSystem& fs, ProcessEnvironment& processes) : fs_(fs), processes_(processes) {}

  std::string to_host(const std::string& dos_path) const;
  // The same, put in `host` (its memory reused).
  void to_host(const std::string& dos_path, std::string& host) const;

  // The drive a DOS path begins with, when QUIBOL_DRIVE_X maps it to what is
  // no directory: "QUIBOL_DRIVE_C names /nowhere, which is no directory".
  std::optional<std::string> unmapped_drive(const std::string& dos_path) const;
  // A host path from the root, as the sysop sees it.
  std::string full_path(const std::string& host_path) const { return fs_.full_path(host_path); }

  // A DOS path split at its last separator: "C:\A\*.DAT" gives "C:\A\" and
  // "*.DAT"; "C:*.*" gives "C:" and "*.*".
  struct Split {
    std::string directory;
    std::string name;
  };
  static Split split_last(const std::string& dos_path);

  // A directory's names in byte order, in which a part of a path is looked
  // up as it stands. In order, they are found by a search that stays near
  // the one before when a board's records are looked at in the order of
  // their names, where a set would be read all over for each.
  using NameSet = std::vector<std::string>;

  // Every name a host directory holds, read once: from then on a name in it
  // is looked up among them, without reading the disk. A directory that is
  // not there raises path-not-found.
  const NameSet& names_in(const std::string& directory) const;

  // A directory's names: as they are, and by their folded DOS spelling (the
  // first in byte order of those that fold alike), which is made the first
  // time a name is not there as spelt.
  struct KnownNames {
    std::string directory;  // the host directory they are the names of
    NameSet exact;
    std::optional<std::map<std::string, std::string>> folded;
    // The entries DIR shows by a short name of its making, by that name;
    // made the first time a name of that form (may_be_short_name) is not
    // there otherwise.
    std::optional<std::map<std::string, std::string>> short_aliases;
    // Where the name after the one found last stands: a board's records are
    // mostly looked at in the order of their names, so it is tried first.
    std::size_t next = 0;
  };

 private:
  // The host directory of the path's drive letter, if it begins with one.
  std::optional<std::string> drive_of(const std::string& dos_path) const;
  // The host's spelling of a DOS name in the host directory; none when it
  // holds no such name.
  std::optional<std::string> spelling_in(const std::string& directory,
                                         const std::string& dos_name) const;
  // The same for a name not spelt in UTF-8 there: its bytes as they are,
  // then its folded case.
  std::optional<std::string> other_spelling_in(const std::string& directory,
                                               const std::string& dos_name) const;
  KnownNames* known_names(const std::string& directory) const;
  // The known names, read when they are not known yet; none for a directory
  // that is not there.
  KnownNames* read_names(const std::string& directory) const;
  // The host's spelling of a DOS name among known names; none when they do
  // not hold it.
  const std::string* spelling_from(KnownNames& known, std::string_view dos_name) const;
  // The entry of the host directory that DIR shows by the short name; none
  // when DIR shows none so.
  const std::string* short_alias_in(KnownNames& known, std::string_view dos_name) const;
  // The host path of a name in a directory whose names are known, put in
  // `host`; false for a path that names none.
  bool in_known_directory(const std::string& dos_path, std::string& host) const;
  // The host path found a component at a time.
  std::string walked_to_host(const std::string& dos_path) const;
  // The same below `host` on a host that finds names whatever their case,
  // and on one that does not.
  std::string walked_ignoring_case(std::string host,
                                   const std::vector<std::string>& components) const;
  std::string walked_by_spelling(std::string host, const std::vector<std::string>& components,
                                 const std::string& dos_path) const;
  // The host directory of a DOS path's directory whose names are known.
  struct KnownDirectory {
    std::string host;
    KnownNames* names;
  };

  // Each directory whose names are known: read for a case-blind match, or
  // remembered. Shared by the copies of the object.
  std::shared_ptr<std::map<std::string, KnownNames>> known_ =
      std::make_shared<std::map<std::string, KnownNames>>();
  // The DOS directories of the paths that led to those directories, so that
  // the next name in one costs a search among its names and no more.
  std::shared_ptr<std::map<std::string, KnownDirectory, std::less<>>> known_dos_ =
      std::make_shared<std::map<std::string, KnownDirectory, std::less<>>>();

  FileSystem& fs_;
  ProcessEnvironment& processes_;
};

}  // namespace quibol
