#include "textio/dos_path.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/error.h"
#include "base/sorted_find.h"
#include "base/upper_case.h"
#include "textio/dos_names.h"

namespace quibol {

namespace {

// A name in a host directory, put in `path` (which is not `directory`).
void put_joined(const std::string& directory, std::string_view name, std::string& path) {
  const bool separated = directory.empty() || directory.back() == '/';
  path.reserve(directory.size() + 1 + name.size());
  path.assign(directory);
  if (!separated)
    path += '/';
  path.append(name);
}

std::string joined(const std::string& directory, std::string_view name) {
  std::string path;
  put_joined(directory, name, path);
  return path;
}

// The name as it stands among the known names; none when they do not hold
// it.
const std::string* held(DosPaths::KnownNames& known, std::string_view name) {
  const std::size_t found = sorted_find(known.exact, known.next, name);
  if (found == known.exact.size())
    return nullptr;
  known.next = found + 1;
  return &known.exact[found];
}

std::optional<std::string> copy_of(const std::string* spelling) {
  if (!spelling)
    return std::nullopt;
  return *spelling;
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
  return drive && !drive->empty() ? *drive : processes_.drive_root(upper_ascii(dos_path[0]));
}

std::optional<std::string> DosPaths::unmapped_drive(const std::string& dos_path) const {
  const std::optional<std::string> drive = drive_of(dos_path);
  if (!drive || type_of(fs_, *drive) == EntryType::directory)
    return std::nullopt;
  return drive_variable(dos_path[0]) + " names " + *drive + ", which is no directory";
}

namespace {

// The key of a directory's names: its host path without a final separator.
std::string directory_key(const std::string& directory) {
  std::string key = directory.empty() ? "." : directory;
  while (key.size() > 1 && key.back() == '/')
    key.pop_back();
  return key;
}

void add_folded(std::map<std::string, std::string>& folded, const std::string& entry) {
  const std::string key = fold_case(dos_spelling_of(entry));
  const auto [at, added] = folded.emplace(key, entry);
  if (!added && entry < at->second)
    at->second = entry;
}

// The names by their folded DOS spelling, made the first time they are
// needed.
const std::map<std::string, std::string>& folded_names(DosPaths::KnownNames& known) {
  if (!known.folded) {
    known.folded.emplace();
    for (const std::string& entry : known.exact)
      add_folded(*known.folded, entry);
  }
  return *known.folded;
}

}  // namespace

const DosPaths::NameSet& DosPaths::names_in(const std::string& directory) const {
  const KnownNames* known = read_names(directory);
  if (!known)
    raise(Error(ErrorKind::path_not_found)
              .doing("list", HostPath(directory))
              .because("no such directory"));
  return known->exact;
}

DosPaths::KnownNames* DosPaths::known_names(const std::string& directory) const {
  const auto found = known_->find(directory_key(directory));
  return found == known_->end() ? nullptr : &found->second;
}

DosPaths::KnownNames* DosPaths::read_names(const std::string& directory) const {
  if (KnownNames* known = known_names(directory))
    return known;
  KnownNames known;
  known.directory = directory.empty() ? "." : directory;
  try {
    fs_.list(directory.empty() ? "." : directory, Listing::names,
             [&](const DirEntry& entry) { known.exact.push_back(entry.name); });
  } catch (const Error& error) {
    // A directory that is not there holds nothing to match; one that cannot
    // be read is a failure of its own.
    if (error.kind() == ErrorKind::file_not_found || error.kind() == ErrorKind::path_not_found)
      return nullptr;
    throw;
  }
  std::sort(known.exact.begin(), known.exact.end());
  return &known_->emplace(directory_key(directory), std::move(known)).first->second;
}

const std::string* DosPaths::short_alias_in(KnownNames& known, std::string_view dos_name) const {
  if (!may_be_short_name(dos_name))
    return nullptr;
  if (!known.short_aliases) {
    known.short_aliases.emplace();
    for (const auto& [host_name, shown] : shown_names(entries_of(fs_, known.directory))) {
      if (shown.text() != to_upper(dos_spelling_of(host_name)))
        known.short_aliases->emplace(shown.text(), host_name);
    }
  }
  const auto alias = known.short_aliases->find(to_upper(std::string(dos_name)));
  return alias == known.short_aliases->end() ? nullptr : &alias->second;
}

const std::string* DosPaths::spelling_from(KnownNames& known, std::string_view dos_name) const {
  // An ASCII name is spelt alike in UTF-8.
  if (!is_ascii(dos_name)) {
    if (const std::string* found = held(known, dos_name_to_utf8(dos_name)))
      return found;
  }
  if (const std::string* found = held(known, dos_name))
    return found;
  const auto match = folded_names(known).find(fold_case(std::string(dos_name)));
  if (match == known.folded->end())
    return short_alias_in(known, dos_name);
  return &match->second;
}

std::optional<std::string> DosPaths::spelling_in(const std::string& directory,
                                                 const std::string& dos_name) const {
  if (KnownNames* known = known_names(directory))
    return copy_of(spelling_from(*known, dos_name));
  const std::string utf8 = dos_name_to_utf8(dos_name);
  if (type_of(fs_, joined(directory, utf8)) != EntryType::none)
    return utf8;
  return other_spelling_in(directory, dos_name);
}

std::optional<std::string> DosPaths::other_spelling_in(const std::string& directory,
                                                       const std::string& dos_name) const {
  if (dos_name_to_utf8(dos_name) != dos_name &&
      type_of(fs_, joined(directory, dos_name)) != EntryType::none)
    return dos_name;
  KnownNames* known = read_names(directory);
  if (!known)
    return std::nullopt;
  return copy_of(spelling_from(*known, dos_name));
}

namespace {

// The names of a DOS path from `from` on, the separators between them left
// out.
std::vector<std::string> components_of(const std::string& dos_path, std::size_t from) {
  std::vector<std::string> components;
  std::size_t i = from;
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
  return components;
}

}  // namespace

std::string DosPaths::to_host(const std::string& dos_path) const {
  std::string host;
  to_host(dos_path, host);
  return host;
}

void DosPaths::to_host(const std::string& dos_path, std::string& host) const {
  if (!in_known_directory(dos_path, host))
    host = walked_to_host(dos_path);
}

// A name in a directory whose names are known is found among them: a pass
// over the players costs no disk access for each.
bool DosPaths::in_known_directory(const std::string& dos_path, std::string& host) const {
  if (known_dos_->empty())
    return false;
  std::size_t end = dos_path.size();
  while (end > 0 && !is_separator(dos_path[end - 1]))
    --end;
  if (end == 0)
    return false;
  const std::string_view name = std::string_view(dos_path).substr(end);
  if (name.empty() || name == "." || name == "..")
    return false;
  const auto directory = known_dos_->find(std::string_view(dos_path).substr(0, end));
  if (directory == known_dos_->end())
    return false;
  if (const std::string* spelling = spelling_from(*directory->second.names, name))
    put_joined(directory->second.host, *spelling, host);
  else
    put_joined(directory->second.host, dos_name_to_utf8(name), host);
  return true;
}

std::string DosPaths::walked_to_host(const std::string& dos_path) const {
  std::size_t i = 0;
  std::string host;
  if (std::optional<std::string> drive = drive_of(dos_path)) {
    host = std::move(*drive);
    i = 2;
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    host.push_back('/');
  }
  const std::vector<std::string> components = components_of(dos_path, i);
  host = fs_.names_ignore_case() ? walked_ignoring_case(std::move(host), components)
                                 : walked_by_spelling(std::move(host), components, dos_path);
  if (host.empty())
    return ".";
  if (!dos_path.empty() && is_separator(dos_path.back()) && host.back() != '/')
    host += '/';
  return host;
}

// The host finds every name whatever its case, but a short name of DIR's
// making is the host's own only by chance: such a name is taken as DIR
// shows it, unless an entry has that name itself.
std::string DosPaths::walked_ignoring_case(std::string host,
                                           const std::vector<std::string>& components) const {
  for (const std::string& component : components) {
    const std::string* alias = nullptr;
    if (may_be_short_name(component)) {
      if (KnownNames* known = read_names(host)) {
        if (!folded_names(*known).contains(fold_case(component)))
          alias = short_alias_in(*known, component);
      }
    }
    host = joined(host, alias ? *alias : component);
  }
  return host;
}

// A data directory holds a record for every player, and most paths are
// named as they are spelt: the path as given is looked for first, so that a
// pass over the players costs one check of the disk for each and never a reading of the
// directory.
std::string DosPaths::walked_by_spelling(std::string host,
                                         const std::vector<std::string>& components,
                                         const std::string& dos_path) const {
  std::string parent = host;
  for (std::size_t n = 0; n + 1 < components.size(); ++n)
    parent = joined(parent, dos_name_to_utf8(components[n]));
  const std::string exact =
      components.empty() ? parent : joined(parent, dos_name_to_utf8(components.back()));
  const bool last_is_a_name =
      !components.empty() && components.back() != "." && components.back() != "..";
  if (KnownNames* known = last_is_a_name ? known_names(parent) : nullptr) {
    // The names of the directory are known already: the disk need not be asked.
    const std::string* spelling = spelling_from(*known, components.back());
    const auto separator = dos_path.find_last_of("\\/");
    if (separator != std::string::npos)
      known_dos_->try_emplace(dos_path.substr(0, separator + 1), KnownDirectory{parent, known});
    return joined(parent, spelling ? *spelling : dos_name_to_utf8(components.back()));
  }
  if (!components.empty() && type_of(fs_, exact) != EntryType::none)
    return exact;
  if (last_is_a_name && (components.size() == 1 || type_of(fs_, parent) == EntryType::directory)) {
    // Only the last name is not spelt as it is given: a player the index
    // names without a record costs one reading of its directory and no more.
    return joined(
        parent,
        other_spelling_in(parent, components.back()).value_or(dos_name_to_utf8(components.back())));
  }
  // Once a component is missing, nothing below it can exist to be matched.
  bool matching = true;
  for (const std::string& component : components) {
    std::optional<std::string> spelling;
    if (component == "." || component == "..")
      spelling = component;
    else if (matching)
      spelling = spelling_in(host, component);
    matching = matching && spelling.has_value();
    host = joined(host, spelling.value_or(dos_name_to_utf8(component)));
  }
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
