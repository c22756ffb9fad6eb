#include "samples.h"

#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace quibol::bench {

namespace {

std::string first_line_of(const std::filesystem::path& path, const std::string& key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0)
      return line.substr(line.find(':') + 1);
  return "";
}

}  // namespace

void each_option(int argc, char** argv,
                 const std::function<void(const std::string& option,
                                          const std::function<std::string()>& value)>& take) {
  for (int n = 1; n < argc; ++n) {
    const std::string option = argv[n];
    take(option, [&]() -> std::string {
      if (n + 1 >= argc)
        throw std::runtime_error(option + " needs a value");
      return argv[++n];
    });
  }
}

double median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

long max_rss(const std::vector<Sample>& samples) {
  long peak = 0;
  for (const Sample& sample : samples)
    peak = std::max(peak, sample.max_rss_kb);
  return peak;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

Sample launch(const std::filesystem::path& launcher, const std::filesystem::path& directory,
              const std::vector<std::string>& command, bool on_terminal,
              const std::vector<std::pair<std::string, std::string>>& environment) {
  std::vector<std::string> arguments = {launcher.string()};
  if (on_terminal)
    arguments.push_back("--pty");
  arguments.push_back(directory.string());
  arguments.insert(arguments.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  const pid_t child = fork();
  if (child < 0)
    throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    for (const auto& [name, value] : environment)
      setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);

  int exit_code = -1;
  long long wall = 0, first = 0, bytes = 0, user = 0, system = 0;
  long rss = 0;
  if (std::sscanf(report.c_str(),
                  "exit=%d wall_ns=%lld first_output_ns=%lld output_bytes=%lld max_rss_kb=%ld "
                  "user_us=%lld system_us=%lld",
                  &exit_code, &wall, &first, &bytes, &rss, &user, &system) != 7)
    throw std::runtime_error("the launcher failed for " + command.front());
  if (exit_code != 0)
    throw std::runtime_error(command.front() + " ended with status " + std::to_string(exit_code));
  return Sample{wall / 1e6, first < 0 ? -1 : first / 1e6, rss, user / 1e3, system / 1e3};
}

void note(const std::string& what, const Sample& sample) {
  std::fprintf(stderr, "  %-22s %10.1f ms  user %8.1f  sys %8.1f  rss %6ld KB", what.c_str(),
               sample.wall_ms, sample.user_ms, sample.system_ms, sample.max_rss_kb);
  if (sample.first_output_ms >= 0)
    std::fprintf(stderr, "  first byte %.2f ms", sample.first_output_ms);
  std::fputc('\n', stderr);
}

std::string machine_line() {
  utsname host{};
  uname(&host);
  return std::to_string(std::thread::hardware_concurrency()) + " CPUs," +
         first_line_of("/proc/cpuinfo", "model name") + ", Linux " + host.release;
}

}  // namespace quibol::bench
