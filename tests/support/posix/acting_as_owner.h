// A test run as root that looks at a board as the programs do, which take
// the identity of the Wildcat home's owner before they look (become_owner_of):
// for as long as the object lives, the process acts with his effective user,
// group and groups; any other user acts as himself, and so does root in a
// home of root's.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace quibol {

class ActingAsOwnerOf {
 public:
  explicit ActingAsOwnerOf(const std::string& home);
  ~ActingAsOwnerOf();
  ActingAsOwnerOf(const ActingAsOwnerOf&) = delete;
  ActingAsOwnerOf& operator=(const ActingAsOwnerOf&) = delete;

 private:
  bool acting_ = false;
  std::vector<gid_t> groups_;  // root's own, given back
};

}  // namespace quibol
