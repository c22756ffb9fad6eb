#include "textio/dos_path.h"

#include <utility>
#include <vector>

#include "base/error.h"
#include "base/upper_case.h"
#include "textio/dos_names.h"

namespace quibol {

namespace {

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty())
    return name;
  if (directory.back() == '/')
    return directory + name;
  return directory + "/" + name;
}

// The spelling of `name` in the host directory: the exact one when it is
// there, else the first in byte order that differs only in case. Nothing
// when no entry matches or the directory cannot be read; the caller then
// uses the name as given.
std::optional<std::string> spelling_in(FileSystem& fs, const std::string& directory,
                                       const std::string& name) {
  std::optional<std::string> first;
  try {
    if (fs.type_of(joined(directory, name)) != EntryType::none)
      return name;
    fs.visit_names(directory.empty() ? "." : directory, [&](const std::string& entry) {
      if (same_without_case(entry, name) && (!first || entry < *first))
        first = entry;
    });
  } catch (const Error&) {
    return std::nullopt;
  }
  return first;
}

bool has_drive(const std::string& dos_path) {
  return dos_path.size() >= 2 && is_drive_letter(dos_path[0]) && dos_path[1] == ':';
}

std::string drive_variable(char letter) {
  return std::string("QUIBOL_DRIVE_") + upper_ascii(letter);
}

}  // namespace

std::optional<std::string> DosPaths::drive_of(const std::string& dos_path) const {
  if (!has_drive(dos_path))
    return std::nullopt;
  const std::optional<std::string> drive = processes_.variable(drive_variable(dos_path[0]));
  return drive && !drive->empty() ? *drive : drive_root(upper_ascii(dos_path[0]));
}

std::optional<std::string> DosPaths::unmapped_drive(const std::string& dos_path) const {
  const std::optional<std::string> drive = drive_of(dos_path);
  if (!drive || fs_.type_of(*drive) == EntryType::directory)
    return std::nullopt;
  return drive_variable(dos_path[0]) + " names " + *drive + ", which is no directory";
}

std::string DosPaths::to_host(const std::string& dos_path) const {
  std::size_t i = 0;
  std::string host;
  if (std::optional<std::string> drive = drive_of(dos_path)) {
    host = std::move(*drive);
    i = 2;
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    host.push_back('/');
  }

  std::vector<std::string> components;
  while (i < dos_path.size()) {
    if (is_separator(dos_path[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < dos_path.size() && !is_separator(dos_path[end]))
      ++end;
    components.push_back(dos_path.substr(i, end - i));
    i = end;
  }

  // A data directory holds a record for every player, and most paths are
  // named as they are spelt: the path as given is looked for first, so that
  // a pass over the players costs one look for each and never a reading of
  // the directory.
  std::string exact = host;
  for (const std::string& component : components)
    exact = joined(exact, component);
  bool spelt_as_given = false;
  try {
    spelt_as_given = !components.empty() && fs_.type_of(exact) != EntryType::none;
  } catch (const Error&) {
    // Looked for part by part below.
  }

  if (spelt_as_given) {
    host = exact;
  } else {
    // Once a component is missing, nothing below it can exist to be matched.
    bool matching = true;
    for (const std::string& component : components) {
      std::string name = component;
      if (matching && component != "." && component != "..") {
        const std::optional<std::string> spelling = spelling_in(fs_, host, component);
        if (spelling) {
          name = *spelling;
        } else {
          matching = false;
        }
      }
      host = joined(host, name);
    }
  }
  if (host.empty())
    return ".";
  if (!dos_path.empty() && is_separator(dos_path.back()) && host.back() != '/')
    host += '/';
  return host;
}

DosPaths::Split DosPaths::split_last(const std::string& dos_path) {
  const auto separator = dos_path.find_last_of("\\/");
  if (separator != std::string::npos) {
    return {dos_path.substr(0, separator + 1), dos_path.substr(separator + 1)};
  }
  if (has_drive(dos_path))
    return {dos_path.substr(0, 2), dos_path.substr(2)};
  return {"", dos_path};
}

}  // namespace quibol
