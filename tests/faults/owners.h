// Boards given to another user, as root gives them: the tests of a root
// run over a board that belongs to the board's own user.
#pragma once

#include <filesystem>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quibol {

// The board's user: no account is needed for an owner.
inline constexpr uid_t board_user = 4242;
inline constexpr gid_t board_group = 4343;

inline void give(const std::filesystem::path& path, uid_t user, gid_t group) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
}

// The path and everything below it.
inline void give_tree(const std::filesystem::path& path, uid_t user, gid_t group) {
  give(path, user, group);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
    give(entry.path(), user, group);
}

// A user id the user database has no entry for.
inline uid_t user_without_account() {
  uid_t user = board_user;
  while (::getpwuid(user) != nullptr)
    ++user;
  return user;
}

}  // namespace quibol
