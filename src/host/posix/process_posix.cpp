#include "host/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/posix/errors_posix.h"
#include "host/posix/users.h"
#include "host/sides.h"

extern char** environ;

namespace quibol {

namespace {

class PosixEnvironment : public ProcessEnvironment {
 public:
  Identity running_identity() override {
    Identity identity{::geteuid(), ::getegid(), {}};
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups.data()) == count)
      identity.groups.assign(groups.begin(), groups.end());
    return identity;
  }

  Identity identity_of_owner_of(const std::string& directory) override {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0)
      raise_errno(errno, directory, "find the owner of");
    try {
      return owner_identity(directory, status.st_uid, account_of(status.st_uid, directory),
                            status.st_gid);
    } catch (const Error& error) {
      if (error.kind() != ErrorKind::access_denied)
        throw;
      return Identity{status.st_uid, status.st_gid, {}};
    }
  }

  std::string user_name(std::int64_t user) override { return name_of_user(user); }

  std::string drive_root(char) override { return "/"; }

  std::optional<std::string> variable(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
      return std::nullopt;
    return std::string(value);
  }

  int run_program(const std::string& program, const std::vector<std::string>& args) override {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Keys typed ahead belong to the program, not to the child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child writes its output as any program started from a shell does:
    // a pipe closed at its other end ends it, and so does a file grown past
    // the size limit.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      const ErrorKind kind = error == ENOENT || error == ENOTDIR  ? ErrorKind::file_not_found
                             : error == ENOMEM || error == EAGAIN ? ErrorKind::out_of_memory
                                                                  : kind_of(error, program);
      fail(kind, "run", program, system_reason(error, kind));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR)
        raise_errno(errno, program, "wait for");
    }
    if (WIFSIGNALED(status))
      return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

  // On POSIX the DOS COMSPEC is the host's own variable.
  std::string default_interpreter() override { return variable("COMSPEC").value_or(""); }
};

}  // namespace

std::unique_ptr<ProcessEnvironment> make_system_process_environment() {
  return std::make_unique<PosixEnvironment>();
}

const char* default_interpreter_in_words() {
  return "the one COMSPEC names";
}

void become_owner_of(const std::string& directory) {
  if (::geteuid() != 0)
    return;
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0)
    raise_errno(errno, directory, "find the owner of");
  if (status.st_uid == 0)
    return;
  // The sysop sees the home by its full name, not as ".".
  char* full = ::realpath(directory.c_str(), nullptr);
  const std::string home = full != nullptr ? full : directory;
  std::free(full);
  const Identity identity =
      owner_identity(home, status.st_uid, account_of(status.st_uid, home), status.st_gid);
  const std::vector<gid_t> groups(identity.groups.begin(), identity.groups.end());
  if (::setgroups(groups.size(), groups.data()) != 0 ||
      ::setgid(static_cast<gid_t>(identity.group)) != 0 ||
      ::setuid(static_cast<uid_t>(identity.user)) != 0) {
    raise_errno(errno, home, "take the identity of the owner of");
  }
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  // A parent may start a program without even its name in argv, where the
  // system lets it (Linux since 5.18 puts an empty name there).
  if (argc < 1)
    return {};
  return {argv + 1, argv + argc};
}

void use_binary_standard_streams() {
  // The streams of a POSIX host never translate a byte.
}

void outlive_closed_outputs() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace quibol
