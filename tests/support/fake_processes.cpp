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
  const EntryType type = programs_.type_of(program);
  if (type == EntryType::none)
    raise(ErrorKind::file_not_found, "run " + program);
  if (type != EntryType::file)
    raise(ErrorKind::access_denied, "run " + program);
  runs_.push_back({program, args});
  return on_run_ ? on_run_(runs_.back()) : 0;
}

}  // namespace quibol
