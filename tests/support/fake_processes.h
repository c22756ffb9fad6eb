// The environment and child processes of a test: variables set by the
// test, and every program run recorded, found (or not) on a file system:
//
//   MemoryFileSystem fs("/srv/bbs/WILDCAT");
//   FakeProcesses processes(fs);
//   processes.set_variable("QUIBOL_DRIVE_C", "/srv/bbs");
//   processes.on_run([&](const FakeProcesses::Run& run) { fs.add_file(...); return 0; });
//   ...
//   EXPECT_EQ(processes.runs().size(), 1u);
//
// A program that is missing from the file system raises file-not-found, one
// that is no file access-denied, as the host does. The default interpreter
// is COMSPEC, as on POSIX; a drive that no variable maps is the host's own,
// as the host has it.
//
// Who the run is, who owns a directory and the names of users: the run is
// the one the test sets, a directory's owner is its user and group on the
// file system, and a user's name is the one the test gives him or his
// number. A test on the host's own files asks the host instead:
//
//   const auto host = make_process_environment();
//   processes.take_identities_from(*host);  // host outlives processes
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "host/process.h"

namespace quibol {

class FakeProcesses : public ProcessEnvironment {
 public:
  struct Run {
    std::string program;
    std::vector<std::string> args;
  };

  explicit FakeProcesses(FileSystem& programs) : programs_(programs) {}

  void set_variable(const std::string& name, const std::string& value) { variables_[name] = value; }
  void unset_variable(const std::string& name) { variables_.erase(name); }
  // Called for every program run, after it is recorded: a stand-in for
  // what the program would have done, returning its exit status (without
  // one, every program ends with 0).
  void on_run(std::function<int(const Run&)> action) { on_run_ = std::move(action); }
  const std::vector<Run>& runs() const { return runs_; }
  void set_running_identity(const Identity& identity) { running_ = identity; }
  void set_user_name(std::int64_t user, const std::string& name) { user_names_[user] = name; }
  void take_identities_from(ProcessEnvironment& host) { identities_ = &host; }

  std::optional<std::string> variable(const std::string& name) override;
  std::string default_interpreter() override { return variable("COMSPEC").value_or(""); }
  int run_program(const std::string& program, const std::vector<std::string>& args) override;
  Identity running_identity() override;
  Identity identity_of_owner_of(const std::string& directory) override;
  std::string user_name(std::int64_t user) override;
  std::string drive_root(char letter) override;

 private:
  FileSystem& programs_;
  std::map<std::string, std::string> variables_;
  std::function<int(const Run&)> on_run_;
  std::vector<Run> runs_;
  Identity running_;
  std::map<std::int64_t, std::string> user_names_;
  ProcessEnvironment* identities_ = nullptr;
};

}  // namespace quibol
