/*
 * Starts a program through Launch with its input already waiting in a pipe and its output going to
 * a file, then lets the caller watch, signal and reap it. The end is watched through a pidfd,
 * which becomes readable without collecting the status, so ends_within can report the end while
 * wait still has the status to fetch. reaped_ keeps signal and the destructor off a pid that the
 * system may have given to another process.
 */
#include "support/posix/background_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "support/posix/launch.h"

namespace quibol {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

BackgroundRun::BackgroundRun(const std::vector<std::string>& argv, const std::string& cwd,
                             const Environment& environment, const std::string& keys,
                             const std::filesystem::path& output) {
  Launch launch(argv, cwd, environment);
  int keys_pipe[2];
  // Both pipe ends vanish from the child at exec; only the copy that dup2 makes on standard input
  // stays, as dup2 does not carry the flag over.
  if (::pipe2(keys_pipe, O_CLOEXEC) != 0)
    fail("pipe");
  // Keys fit in the pipe: they are all there before the program starts.
  const bool written =
      ::write(keys_pipe[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  ::close(keys_pipe[1]);
  const int screen = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (!written || screen < 0) {
    ::close(keys_pipe[0]);
    if (screen >= 0)
      ::close(screen);
    fail("cannot prepare the run's input and output");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(keys_pipe[0], STDIN_FILENO);
    ::dup2(screen, STDOUT_FILENO);
    // Standard error shares the open file with standard output, so both advance one offset and
    // neither overwrites the other.
    launch.exec_in_child(screen);
  }
  ::close(keys_pipe[0]);
  ::close(screen);
  if (pid_ < 0)
    fail("fork");
  ended_fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (ended_fd_ < 0) {
    // kill and waitpid may change errno before fail reads it.
    const int error = errno;
    ::kill(pid_, SIGKILL);
    // The destructor does not run when a constructor throws, so the child is reaped here.
    wait();
    errno = error;
    fail("pidfd_open");
  }
}

BackgroundRun::~BackgroundRun() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  if (ended_fd_ >= 0)
    ::close(ended_fd_);
}

bool BackgroundRun::ends_within(std::chrono::microseconds limit) {
  if (reaped_)
    return true;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = std::max(std::chrono::nanoseconds{0}, deadline - Clock::now());
    // Splits the time left into seconds and nanoseconds: 1,500,000 microseconds give 1 and
    // 500,000,000. Once the deadline has passed both are 0, and ppoll looks once without waiting.
    const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                        static_cast<long>(left.count() % 1000000000)};
    pollfd ended{ended_fd_, POLLIN, 0};
    const int ready = ::ppoll(&ended, 1, &wait, nullptr);
    if (ready > 0)
      return true;
    if (ready == 0)
      return false;
    if (errno != EINTR)
      fail("ppoll");
  }
}

void BackgroundRun::signal(int signal_number) {
  if (!reaped_)
    ::kill(pid_, signal_number);
}

int BackgroundRun::wait() {
  if (!reaped_) {
    int wait_status = 0;
    while (::waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
    }
    status_ = exit_status(wait_status);
    reaped_ = true;
  }
  return status_;
}

}  // namespace quibol
