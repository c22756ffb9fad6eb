#include "support/fake_processes.h"

#include "base/error.h"

namespace quibol {

std::optional<std::string> FakeProcesses::variable(const std::string& name) {
  const auto found = variables_.find(name);
  if (found == variables_.end())
    return std::nullopt;
  return found->second;
}

int FakeProcesses::run_program(const std::string& program, const std::vector<std::string>& args) {
  const EntryType type = type_of(programs_, program);
  if (type == EntryType::none)
    raise(ErrorKind::file_not_found, "run " + program);
  if (type != EntryType::file)
    raise(ErrorKind::access_denied, "run " + program);
  runs_.push_back({program, args});
  return on_run_ ? on_run_(runs_.back()) : 0;
}

Identity FakeProcesses::running_identity() {
  return identities_ ? identities_->running_identity() : running_;
}

Identity FakeProcesses::identity_of_owner_of(const std::string& directory) {
  if (identities_)
    return identities_->identity_of_owner_of(directory);
  const std::optional<FileStatus> status = programs_.status(directory);
  if (!status)
    raise(ErrorKind::path_not_found, "find the owner of " + directory);
  return Identity{status->owner.user, status->owner.group, {}};
}

std::string FakeProcesses::drive_root(char letter) {
  // A test's files on Windows lie on a drive of their own.
#ifdef _WIN32
  return std::string(1, letter) + ":/";
#else
  static_cast<void>(letter);
  return "/";
#endif
}

std::string FakeProcesses::user_name(std::int64_t user) {
  if (identities_)
    return identities_->user_name(user);
  const auto found = user_names_.find(user);
  return found == user_names_.end() ? std::to_string(user) : found->second;
}

}  // namespace quibol
