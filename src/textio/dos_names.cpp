#include "textio/dos_names.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "base/cp437.h"
#include "base/file_names.h"
#include "base/upper_case.h"

namespace quibol {

bool is_drive_letter(char c) {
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

bool has_wildcard(std::string_view name) {
  return name.find('*') != std::string_view::npos || name.find('?') != std::string_view::npos;
}

namespace {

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

bool dos_name_matches(const std::string& pattern, const std::string& name) {
  const auto [pattern_name, pattern_extension] = name_and_extension(pattern);
  const auto [file_name, file_extension] = name_and_extension(name);
  return part_matches(pattern_name, file_name) && part_matches(pattern_extension, file_extension);
}

bool is_hidden(const std::string& host_name) {
  return !host_name.empty() && host_name.front() == '.';
}

namespace {

bool all_short_name_characters(const std::string& part) {
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return is_dos_name_character(static_cast<unsigned char>(c)); });
}

// The upper-cased 8.3 form of a DOS spelling that has one: 1 to 8 characters,
// and optionally a dot and 1 to 3 more, all of them allowed in a DOS name.
std::optional<ShortName> fitting_name(const std::string& dos_name) {
  const std::string upper = to_upper(dos_name);
  const std::size_t dot = upper.find('.');
  ShortName fit{upper.substr(0, dot), dot == std::string::npos ? "" : upper.substr(dot + 1)};
  if (fit.name.empty() || fit.name.size() > 8 || fit.ext.size() > 3)
    return std::nullopt;
  if (dot != std::string::npos && fit.ext.empty())
    return std::nullopt;
  if (!all_short_name_characters(fit.name) || !all_short_name_characters(fit.ext)) {
    return std::nullopt;
  }
  return fit;
}

// A part of a long name as a short name can hold it: blanks and dots dropped,
// characters DOS does not allow turned into "_".
std::string usable_characters(std::string_view part) {
  std::string usable;
  for (char c : part) {
    if (c == ' ' || c == '.')
      continue;
    usable += is_dos_name_character(static_cast<unsigned char>(c)) ? c : '_';
  }
  return to_upper(usable);
}

}  // namespace

std::map<std::string, ShortName> short_names(std::vector<std::string> host_names) {
  std::sort(host_names.begin(), host_names.end());
  std::map<std::string, ShortName> shown;
  std::set<std::string> taken;
  std::vector<std::string> long_names;
  for (bool exact_spelling : {true, false}) {
    for (const std::string& host_name : host_names) {
      const std::string dos = dos_spelling_of(host_name);
      if ((to_upper(dos) == dos) != exact_spelling)
        continue;
      const std::optional<ShortName> fit = fitting_name(dos);
      if (fit && taken.insert(fit->text()).second) {
        shown.emplace(host_name, *fit);
      } else {
        long_names.push_back(host_name);
      }
    }
  }
  std::sort(long_names.begin(), long_names.end());
  for (const std::string& host_name : long_names) {
    const std::string dos = dos_spelling_of(host_name);
    const std::size_t dot = dos.rfind('.');
    const std::string base = usable_characters(dos.substr(0, dot));
    const std::string ext =
        dot == std::string::npos ? "" : usable_characters(dos.substr(dot + 1)).substr(0, 3);
    for (int n = 1;; ++n) {
      // Appended, not "~" + std::to_string(n): GCC 12 takes the insertion at
      // the front that the latter inlines for an overlapping copy.
      std::string tail = "~";
      tail += std::to_string(n);
      const ShortName candidate{base.substr(0, std::min<std::size_t>(6, 8 - tail.size())) + tail,
                                ext};
      if (taken.insert(candidate.text()).second) {
        shown.emplace(host_name, candidate);
        break;
      }
    }
  }
  return shown;
}

bool may_be_short_name(std::string_view dos_name) {
  const std::string_view base = dos_name.substr(0, dos_name.find('.'));
  const std::size_t tilde = base.rfind('~');
  return tilde != std::string_view::npos && tilde + 1 < base.size() &&
         std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, base.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::map<std::string, ShortName> shown_names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> host_names;
  for (const DirEntry& entry : entries) {
    if (!entry.name.empty() && !is_hidden(entry.name) &&
        (entry.type == EntryType::file || entry.type == EntryType::directory))
      host_names.push_back(entry.name);
  }
  return short_names(std::move(host_names));
}

}  // namespace quibol
