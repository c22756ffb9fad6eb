// quibol-bench-launch [--pty] DIR PROGRAM [ARGUMENT...]: runs PROGRAM in DIR
// and prints one line of what it cost:
//
//   exit=0 wall_ns=... first_output_ns=... output_bytes=... max_rss_kb=... user_us=...
//   system_us=...
//
// Without --pty the program's standard input and output are /dev/null and
// first_output_ns is -1. With --pty both are a pseudo-terminal of 80x25
// whose output is read and dropped, and first_output_ns is the time from
// the start until its first byte arrived.
//
// The peak memory comes from wait4. Linux counts in it what the process held
// before its exec, so this launcher is linked statically and holds almost
// nothing: what it reports is the program's own peak.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "quibol-bench-launch: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

// In the child: the program in its directory with the given standard input
// and output. Only async-signal-safe calls before the exec.
[[noreturn]] void start(const char* directory, char** command, int input, int output) {
  if (chdir(directory) != 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0)
    _exit(126);
  execv(command[0], command);
  _exit(127);
}

// A terminal the child gets as its controlling terminal; the master end is
// returned, the slave end through `slave`.
int open_terminal(int* slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    die("posix_openpt");
  const char* name = ptsname(master);
  if (!name)
    die("ptsname");
  *slave = open(name, O_RDWR | O_NOCTTY);
  if (*slave < 0)
    die(name);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (ioctl(*slave, TIOCSWINSZ, &size) != 0)
    die("TIOCSWINSZ");
  return master;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool on_terminal = argc > 1 && std::strcmp(argv[1], "--pty") == 0;
  if (on_terminal)
    ++first;
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: %s [--pty] DIR PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const char* directory = argv[first];
  char** command = argv + first + 1;

  int master = -1;
  int slave = -1;
  if (on_terminal) {
    master = open_terminal(&slave);
    if (!std::getenv("TERM"))
      setenv("TERM", "xterm", 1);
  } else {
    slave = open("/dev/null", O_RDWR);
    if (slave < 0)
      die("/dev/null");
  }

  const long long started = now_ns();
  const pid_t child = fork();
  if (child < 0)
    die("fork");
  if (child == 0) {
    if (on_terminal && (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0))
      _exit(126);
    start(directory, command, slave, slave);
  }
  close(slave);

  long long first_output = -1;
  long long output_bytes = 0;
  if (on_terminal) {
    // Read until the last holder of the slave end is gone (EIO).
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        if (first_output < 0)
          first_output = now_ns() - started;
        output_bytes += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  }

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR)
      die("wait4");
  const long long wall = now_ns() - started;
  if (master >= 0)
    close(master);

  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf(
      "exit=%d wall_ns=%lld first_output_ns=%lld output_bytes=%lld max_rss_kb=%ld user_us=%lld "
      "system_us=%lld\n",
      exit_code, wall, first_output, output_bytes, usage.ru_maxrss,
      static_cast<long long>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec,
      static_cast<long long>(usage.ru_stime.tv_sec) * 1000000 + usage.ru_stime.tv_usec);
  return 0;
}
