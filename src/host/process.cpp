// What every host's processes share: the program a child runs is named
// only by a name that passes check_name.
#include "host/process.h"

#include <algorithm>

#include "host/failure.h"
#include "host/names.h"
#include "host/sides.h"

namespace quibol {

namespace {

class CheckedEnvironment : public ProcessEnvironment {
 public:
  explicit CheckedEnvironment(std::unique_ptr<ProcessEnvironment> system)
      : system_(std::move(system)) {}

  std::optional<std::string> variable(const std::string& name) override {
    return system_->variable(name);
  }
  std::string default_interpreter() override { return system_->default_interpreter(); }
  int run_program(const std::string& program, const std::vector<std::string>& args) override {
    check_name("run", program);
    return system_->run_program(program, args);
  }
  Identity running_identity() override { return system_->running_identity(); }
  Identity identity_of_owner_of(const std::string& directory) override {
    check_name("find the owner of", directory);
    return system_->identity_of_owner_of(directory);
  }
  std::string user_name(std::int64_t user) override { return system_->user_name(user); }
  std::string drive_root(char letter) override { return system_->drive_root(letter); }

 private:
  std::unique_ptr<ProcessEnvironment> system_;
};

}  // namespace

std::unique_ptr<ProcessEnvironment> make_process_environment() {
  return std::make_unique<CheckedEnvironment>(make_system_process_environment());
}

bool may_write(const FileOwner& file, const Identity& who) {
  constexpr unsigned owner_write = 0200, group_write = 0020, other_write = 0002;
  if ((file.permissions & owner_write) == 0)
    return false;
  if (file.user < 0 || who.user == 0 || who.user == file.user)
    return true;
  const bool in_group = who.group == file.group || std::find(who.groups.begin(), who.groups.end(),
                                                             file.group) != who.groups.end();
  return (file.permissions & (in_group ? group_write : other_write)) != 0;
}

Identity owner_identity(const std::string& home, std::int64_t user,
                        const std::optional<Account>& account, std::int64_t home_group) {
  constexpr std::int64_t root_group = 0;
  Identity identity{user, root_group, {}};
  std::vector<std::int64_t> candidates;
  if (account) {
    std::copy_if(account->groups.begin(), account->groups.end(),
                 std::back_inserter(identity.groups),
                 [](std::int64_t group) { return group != root_group; });
    candidates.push_back(account->group);
    candidates.insert(candidates.end(), identity.groups.begin(), identity.groups.end());
  }
  candidates.push_back(home_group);
  const auto group = std::find_if(candidates.begin(), candidates.end(),
                                  [](std::int64_t group) { return group != root_group; });
  if (group == candidates.end()) {
    fail(ErrorKind::access_denied, "run as root in", home,
         "its owner has no group but root: give the home a group of its own (chown bbs:bbs)");
  }
  identity.group = *group;
  return identity;
}

}  // namespace quibol
