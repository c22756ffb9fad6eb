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
// is COMSPEC, as on POSIX.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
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

  std::optional<std::string> variable(const std::string& name) override;
  std::string default_interpreter() override { return variable("COMSPEC").value_or(""); }
  int run_program(const std::string& program, const std::vector<std::string>& args) override;

 private:
  FileSystem& programs_;
  std::map<std::string, std::string> variables_;
  std::function<int(const Run&)> on_run_;
  std::vector<Run> runs_;
};

}  // namespace quibol
