#include "support/posix/launch.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <stdexcept>

#include <fcntl.h>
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

}  // namespace

Launch::Launch(const std::vector<std::string>& argv_in, const std::string& cwd_in,
               const Environment& settings)
    : argv(argv_in), cwd(cwd_in), env(environment_for_child(settings)) {
  if (argv.empty())
    throw std::invalid_argument("no program to run");
  argv_pointers = pointers_to(argv);
  env_pointers = pointers_to(env);
}

void Launch::exec_in_child(int error_fd) {
  if (error_fd >= 0)
    dup2(error_fd, STDERR_FILENO);
  // Only the standard streams go to the program, as from a shell: what the
  // test runner left open would count against a limit on descriptors.
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  // The test process may ignore or block signals; the program starts clean.
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
    std::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0)
    fail("cannot enter ", cwd.c_str());
  execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
  fail("cannot run ", argv_pointers[0]);
}

void Launch::fail(const char* what, const char* name) {
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, what, std::strlen(what));
  n = write(STDERR_FILENO, name, std::strlen(name));
  n = write(STDERR_FILENO, "\n", 1);
  _exit(127);
}

int exit_status(int wait_status) {
  if (WIFSIGNALED(wait_status))
    return 128 + WTERMSIG(wait_status);
  return WEXITSTATUS(wait_status);
}

void set_nonblocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::chrono::milliseconds left_until(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::milliseconds;
  return std::max(milliseconds{0}, std::chrono::duration_cast<milliseconds>(
                                       deadline - std::chrono::steady_clock::now()));
}

}  // namespace quibol
