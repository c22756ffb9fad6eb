#include "host/posix/users.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "host/posix/errors_posix.h"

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

std::optional<Account> account_of(uid_t user, const std::string& path) {
  std::optional<Entry> entry;
  if (const int error = look_up(user, entry))
    raise_errno(error, path, "find the account of the owner of");
  if (!entry)
    return std::nullopt;
  Account account;
  account.group = entry->fields.pw_gid;
  std::vector<gid_t> groups(16);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(entry->fields.pw_name, entry->fields.pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      break;
    }
    // Short of room, it tells how much it needs.
    groups.resize(std::max(static_cast<std::size_t>(count), groups.size() * 2));
  }
  account.groups.assign(groups.begin(), groups.end());
  return account;
}

std::string name_of_user(std::int64_t user) {
  std::optional<Entry> entry;
  if (user >= 0 && look_up(static_cast<uid_t>(user), entry) == 0 && entry)
    return entry->fields.pw_name;
  return std::to_string(user);
}

}  // namespace quibol
