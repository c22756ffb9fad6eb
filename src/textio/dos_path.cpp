#include "textio/dos_path.h"

#include <vector>

#include "textio/error.h"

namespace quibol {

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_letter(char c) {
  const char upper = upper_ascii(c);
  return upper >= 'A' && upper <= 'Z';
}

bool same_without_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i]))
      return false;
  }
  return true;
}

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

// One part of a name against one part of a pattern: "*" takes the rest,
// "?" one character or, at the end of the name's part, none.
bool part_matches(const std::string& pattern, const std::string& part) {
  std::size_t j = 0;
  for (const char p : pattern) {
    if (p == '*')
      return true;
    if (p == '?') {
      if (j < part.size())
        ++j;
      continue;
    }
    if (j >= part.size() || upper_ascii(p) != upper_ascii(part[j]))
      return false;
    ++j;
  }
  return j == part.size();
}

// A file name as DOS sees it: the name before the last point, the extension
// after it.
std::pair<std::string, std::string> name_and_extension(const std::string& name) {
  const auto point = name.rfind('.');
  if (point == std::string::npos)
    return {name, ""};
  return {name.substr(0, point), name.substr(point + 1)};
}

}  // namespace

std::string DosPaths::to_host(const std::string& dos_path) const {
  std::size_t i = 0;
  std::string host;
  if (dos_path.size() >= 2 && is_letter(dos_path[0]) && dos_path[1] == ':') {
    const std::string variable = std::string("QUIBOL_DRIVE_") + upper_ascii(dos_path[0]);
    const std::optional<std::string> drive = fs_.environment(variable);
    host = drive && !drive->empty() ? *drive : "/";
    i = 2;
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    host = "/";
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
  if (dos_path.size() >= 2 && is_letter(dos_path[0]) && dos_path[1] == ':') {
    return {dos_path.substr(0, 2), dos_path.substr(2)};
  }
  return {"", dos_path};
}

bool dos_name_matches(const std::string& pattern, const std::string& name) {
  const auto [pattern_name, pattern_extension] = name_and_extension(pattern);
  const auto [file_name, file_extension] = name_and_extension(name);
  return part_matches(pattern_name, file_name) && part_matches(pattern_extension, file_extension);
}

}  // namespace quibol
