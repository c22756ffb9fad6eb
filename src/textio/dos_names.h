// DOS's rules for names, in one place for the file layer, the DOS paths and
// quibol-cmd: letters without regard to case, both separators, the
// wildcards of a pattern, the entries DOS does not show, and the 8.3 names it
// shows for long ones.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace quibol {

inline bool is_separator(char c) {
  return c == '\\' || c == '/';
}
bool is_drive_letter(char c);
bool same_without_case(const std::string& a, const std::string& b);

bool has_wildcard(std::string_view name);
// DOS wildcard match of one file name against a pattern of the last path
// component, without regard to case: the name and the extension are matched
// apart, "*" takes the rest of its part and "?" one character or none at the
// part's end; "*.*" matches every name.
bool dos_name_matches(const std::string& pattern, const std::string& name);

// Hidden entries, which DOS neither lists nor deletes by pattern, are the
// host's dot-files.
bool is_hidden(const std::string& host_name);

struct ShortName {
  std::string name;
  std::string ext;
  std::string text() const { return ext.empty() ? name : name + "." + ext; }
};

// The name and extension under which DOS shows each host name, by its DOS
// spelling (dos_spelling_of: a name in UTF-8 by its characters of code page
// 437). A name that fits 8.3 shows upper-cased; when several upper-case alike, the one the DOS
// path module opens keeps that form (the exact spelling, then the first in
// byte order). Every other name shows as its first six usable characters and
// "~1", or "~2" and so on where that is already shown.
std::map<std::string, ShortName> short_names(std::vector<std::string> host_names);

// Whether the name has the form of a short name made for a long one: "~"
// and digits end the part before its extension ("PLAYER~1.DAT", not
// "~QUIBOL.LCK"), so that a name of another form is never looked for
// among them.
bool may_be_short_name(std::string_view dos_name);

// The entries of a directory that DIR shows, each by the short name it
// shows: files and directories, not the hidden ones. The DOS paths find a
// short name that names no entry as it stands by this same rule, so every
// name DIR shows leads back to its entry.
std::map<std::string, ShortName> shown_names(const std::vector<DirEntry>& entries);

}  // namespace quibol
