#include "support/posix/launch.h"

#include <csignal>
#include <cstring>
#include <map>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quibol {

namespace {

// "NAME=VALUE" strings: the inherited environment with the settings applied.
std::vector<std::string> environment_for_child(const Environment& settings) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos)
      variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const EnvSetting& setting : settings) {
    if (setting.value) {
      variables[setting.name] = *setting.value;
    } else {
      variables.erase(setting.name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : variables)
    out.push_back(name + "=" + value);
  return out;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings)
    out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void fail(const char* what, const char* name) {
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, what, std::strlen(what));
  n = write(STDERR_FILENO, name, std::strlen(name));
  n = write(STDERR_FILENO, "\n", 1);
  _exit(127);
}

}  // namespace

Launch::Launch(const std::vector<std::string>& argv, const std::string& cwd,
               const Environment& settings)
    : argv_(argv), cwd_(cwd), env_(environment_for_child(settings)) {
  if (argv_.empty())
    throw std::invalid_argument("no program to run");
  argv_pointers_ = pointers_to(argv_);
  env_pointers_ = pointers_to(env_);
}

void Launch::exec_in_child(int error_fd) {
  if (error_fd >= 0)
    dup2(error_fd, STDERR_FILENO);
  // The test process may ignore or block signals; the program starts clean.
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
    std::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!cwd_.empty() && chdir(cwd_.c_str()) != 0)
    fail("cannot enter ", cwd_.c_str());
  execve(argv_pointers_[0], argv_pointers_.data(), env_pointers_.data());
  fail("cannot run ", argv_pointers_[0]);
}

int exit_status(int wait_status) {
  if (WIFSIGNALED(wait_status))
    return 128 + WTERMSIG(wait_status);
  return WEXITSTATUS(wait_status);
}

}  // namespace quibol
