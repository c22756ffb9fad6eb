#include "textio/board_paths.h"

#include "base/error.h"
#include "base/file_names.h"

namespace quibol {

NamedPath config_path(const TextFiles& files) {
  return files.name(DosPath(config_file_name));
}

BoardPaths::BoardPaths(const TextFiles& files, DosPath data_directory)
    : files_(files), data_(std::move(data_directory)) {
  // A data directory too long for the names of its files would have them cut
  // to names in another directory: it is refused before anything is looked
  // at there.
  for (const char* name :
       {index_file_name, listing_file_name, bulletin_file_name, players_list_file_name,
        winner_status_file_name, lock_file_name, journal_file_name}) {
    if ((data_ + name).text().size() > max_name_length)
      files.name(data_ + name);
  }
  host_ = files.host_path(data_ + index_file_name).directory();
  home_ = files.host_path(DosPath(config_file_name)).directory();
}

NamedPath BoardPaths::named(const char* name) const {
  return files_.name(data_ + name);
}

NamedPath BoardPaths::own(const char* name) const {
  return {data_ + name, host_ / name};
}

NamedPath BoardPaths::record(const Text& id) const {
  if (!names_a_record(id)) {
    raise(Error(ErrorKind::file_not_found, "player id " + id)
              .because("not the name of a player record"));
  }
  return files_.name(data_ + record_file_name(id));
}

HostPath BoardPaths::staged(const std::string& token, std::uint64_t number) const {
  return host_ / staged_file_name(token, number);
}

HostPath BoardPaths::temporary(std::uint64_t random) const {
  return host_ / temporary_file_name(random);
}

}  // namespace quibol
