// The host's user database, for the names of the users who own files.
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "host/files.h"

namespace quibol {

namespace {

// The user's passwd entry, with the buffer its strings are kept in (which
// stays where it is when the entry is moved).
struct Entry {
  passwd fields{};
  std::vector<char> strings;
};

// 0 with the entry, or where the database has none (the entry then
// empty); otherwise the error that kept it from being read.
int look_up(uid_t user, std::optional<Entry>& entry) {
  Entry found;
  found.strings.resize(1024);
  for (;;) {
    passwd* result = nullptr;
    const int error =
        ::getpwuid_r(user, &found.fields, found.strings.data(), found.strings.size(), &result);
    if (error == ERANGE) {
      found.strings.resize(found.strings.size() * 2);
      continue;
    }
    if (error == EINTR)
      continue;
    // The database tells a missing user by no entry, but some of its
    // sources by one of these.
    if (error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM) {
      if (result != nullptr)
        entry = std::move(found);
      return 0;
    }
    return error;
  }
}

}  // namespace

std::string user_name(std::int64_t user) {
  std::optional<Entry> entry;
  if (user >= 0 && look_up(static_cast<uid_t>(user), entry) == 0 && entry)
    return entry->fields.pw_name;
  return std::to_string(user);
}

}  // namespace quibol
