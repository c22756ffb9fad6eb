/*
 * Gives a root process the effective user, group and supplementary groups of a home's owner in the
 * constructor, and puts root's own back in the destructor if the switch was made.
 */
#include "support/posix/acting_as_owner.h"

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/process.h"

namespace quibol {

ActingAsOwnerOf::ActingAsOwnerOf(const std::string& home) {
  if (::geteuid() != 0)
    return;
  const Identity owner = make_process_environment()->identity_of_owner_of(home);
  if (owner.user <= 0)
    return;
  groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
  ::getgroups(static_cast<int>(groups_.size()), groups_.data());
  std::vector<gid_t> groups(owner.groups.begin(), owner.groups.end());
  // The user goes last: after it, root may no longer set the groups.
  EXPECT_EQ(::setgroups(groups.size(), groups.data()), 0);
  EXPECT_EQ(::setegid(static_cast<gid_t>(owner.group)), 0);
  EXPECT_EQ(::seteuid(static_cast<uid_t>(owner.user)), 0);
  acting_ = true;
}

ActingAsOwnerOf::~ActingAsOwnerOf() {
  if (!acting_)
    return;
  // The user comes back first, since setting the groups takes root's effective user.
  EXPECT_EQ(::seteuid(0), 0);
  EXPECT_EQ(::setegid(0), 0);
  EXPECT_EQ(::setgroups(groups_.size(), groups_.data()), 0);
}

}  // namespace quibol
