// The host's user database: the passwd entry of a user and the groups a
// login gives him.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

#include "host/process.h"

namespace quibol {

// The account of the user; nothing where the database has no entry for
// him. Raises, naming `path`, when the database cannot be read.
std::optional<Account> account_of(uid_t user, const std::string& path);

// The user's name in the database; his number where it has none.
std::string name_of_user(std::int64_t user);

}  // namespace quibol
