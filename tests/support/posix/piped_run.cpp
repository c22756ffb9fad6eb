// The program on pipes, on POSIX: forked and run, its output and errors read
// as they come so that neither pipe ever fills.
#include "support/piped_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/posix/launch.h"

namespace quibol {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

}  // namespace

PipedRun run_piped(const std::vector<std::string>& argv, const std::string& cwd,
                   const Environment& environment, const std::string& stdin_bytes,
                   milliseconds timeout) {
  Launch launch(argv, cwd, environment);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    setpgid(0, 0);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    launch.exec_in_child();
  }
  // Set on both sides, so that the group is there whichever runs first.
  setpgid(pid, pid);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A program that stops reading must not end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd : {in[1], out[0], err[0]})
    set_nonblocking(fd);

  PipedRun run;
  std::string_view to_write = stdin_bytes;
  int writer = in[1];
  if (to_write.empty()) {
    close(writer);
    writer = -1;
  }
  int readers[2] = {out[0], err[0]};
  std::string* sinks[2] = {&run.out, &run.err};
  const auto deadline = Steady::now() + timeout;
  bool timed_out = false;
  while (writer >= 0 || readers[0] >= 0 || readers[1] >= 0) {
    pollfd fds[3] = {{writer, POLLOUT, 0}, {readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}};
    const int wait = static_cast<int>(left_until(deadline).count());
    if (wait == 0) {
      timed_out = true;
      break;
    }
    if (poll(fds, 3, wait) < 0 && errno != EINTR)
      break;
    if (writer >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(writer, to_write.data(), to_write.size());
      if (n > 0)
        to_write.remove_prefix(static_cast<std::size_t>(n));
      if (to_write.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(writer);
        writer = -1;
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (readers[k] < 0 || !(fds[k + 1].revents & (POLLIN | POLLERR | POLLHUP)))
        continue;
      char buffer[4096];
      const ssize_t n = read(readers[k], buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(readers[k]);
        readers[k] = -1;
      }
    }
  }
  for (int fd : {writer, readers[0], readers[1]}) {
    if (fd >= 0)
      close(fd);
  }
  // At the timeout the whole group goes: whatever the program started, and
  // whatever it traces.
  if (timed_out)
    kill(-pid, SIGKILL);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  run.status = timed_out ? -1 : exit_status(wait_status);
  return run;
}

}  // namespace quibol
