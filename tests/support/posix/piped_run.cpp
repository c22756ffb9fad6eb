// The program on pipes, on POSIX: forked and run, its output and errors read
// as they come so that neither pipe ever fills.
#include "support/piped_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/posix/closed_outputs.h"
#include "support/posix/launch.h"

namespace quibol {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits until the child has ended (without reaping it) or the deadline has
// passed; true when it has ended.
bool ends_before(pid_t pid, Steady::time_point deadline) {
  // The system call itself: this glibc declares its wrapper without C linkage.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0)
    throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
  pollfd ended{process, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&ended, 1, static_cast<int>(left_until(deadline).count()));
  } while (ready < 0 && errno == EINTR);
  close(process);
  return ready > 0;
}

// The program with its standard streams on pipes; the reading ends of the
// outputs that `closed` names are closed before it starts.
PipedRun run_over_pipes(const std::vector<std::string>& argv, const std::string& cwd,
                        const Environment& environment, const std::string& stdin_bytes,
                        milliseconds timeout, std::optional<ClosedOutputs> closed) {
  Launch launch(argv, cwd, environment);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  // Closed before the fork: the child holds no reading end either.
  if (closed) {
    close(out[0]);
    out[0] = -1;
  }
  if (closed == ClosedOutputs::output_and_error) {
    close(err[0]);
    err[0] = -1;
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
  for (int fd : {in[1], out[0], err[0]}) {
    if (fd >= 0)
      set_nonblocking(fd);
  }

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
  // Outputs closed early leave only the end of the process to wait for.
  if (!timed_out && !ends_before(pid, deadline))
    timed_out = true;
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

}  // namespace

PipedRun run_piped(const std::vector<std::string>& argv, const std::string& cwd,
                   const Environment& environment, const std::string& stdin_bytes,
                   milliseconds timeout) {
  return run_over_pipes(argv, cwd, environment, stdin_bytes, timeout, std::nullopt);
}

PipedRun run_with_closed_outputs(ClosedOutputs closed, const std::vector<std::string>& argv,
                                 const std::string& cwd, const Environment& environment,
                                 const std::string& stdin_bytes, milliseconds timeout) {
  return run_over_pipes(argv, cwd, environment, stdin_bytes, timeout, closed);
}

}  // namespace quibol
