// The full names of the board's files, made in this one place from the
// names of base/file_names.h: QUIBOL.CFG in the Wildcat home, the current
// directory, and everything else in the data directory, whose path is line
// 1 of QUIBOL.CFG (ending in a backslash) followed directly by the file's
// name, as DOS made them. The data directory's host directory is found
// once, when the object is made; no operation joins names by hand.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_names.h"
#include "base/paths.h"
#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol {

// QUIBOL.CFG, in the current directory.
NamedPath config_path(const TextFiles& files);

class BoardPaths {
 public:
  BoardPaths(const TextFiles& files, DosPath data_directory);

  const DosPath& data_directory() const { return data_; }
  // The host directory of the data directory's files, with its separator.
  const HostPath& host_directory() const { return host_; }
  // The Wildcat home, with its separator.
  const HostPath& home() const { return home_; }

  NamedPath index() const { return named(index_file_name); }
  NamedPath listing() const { return named(listing_file_name); }
  NamedPath bulletin() const { return named(bulletin_file_name); }
  NamedPath players_list() const { return named(players_list_file_name); }
  NamedPath winner_status() const { return named(winner_status_file_name); }
  // The program's own files, which neither the game nor the board reads:
  // only this program makes them, always spelt as here, so their host
  // names are made directly. Looking for another spelling of a name that
  // is not there would read through every name of the data directory.
  NamedPath history() const { return own(history_file_name); }
  NamedPath lock() const { return own(lock_file_name); }
  NamedPath journal() const { return own(journal_file_name); }

  // <id>.DAT. An id that names no record of the data directory (a
  // separator, a drive, a control byte: names_a_record) raises
  // file-not-found, as a missing record does.
  NamedPath record(const Text& id) const;

  // The program's own short-lived files, by their host names in the data
  // directory: a staged file of a close, a temporary file.
  HostPath staged(const std::string& token, std::uint64_t number) const;
  HostPath temporary(std::uint64_t random) const;

 private:
  NamedPath named(const char* name) const;
  NamedPath own(const char* name) const;

  const TextFiles& files_;
  DosPath data_;
  HostPath host_;
  HostPath home_;
};

}  // namespace quibol
