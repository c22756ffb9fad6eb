// What a benchmark measures of one run of a program, and the figures of its
// report: every program is started by the static launcher
// (quibol-bench-launch), whose wait4 gives the program's peak memory.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quibol::bench {

struct Sample {
  double wall_ms = 0;
  double first_output_ms = -1;
  long max_rss_kb = 0;
  double user_ms = 0;
  double system_ms = 0;
};

// Runs the launcher `launcher` on the command in `directory`, on a
// pseudo-terminal or with standard input and output /dev/null, with the
// environment's settings added, and reads its one line of results. A
// program that ends with another status than 0 fails the benchmark.
Sample launch(const std::filesystem::path& launcher, const std::filesystem::path& directory,
              const std::vector<std::string>& command, bool on_terminal,
              const std::vector<std::pair<std::string, std::string>>& environment = {});

// The benchmark's own command line, an option at a time: `take` is handed
// each option and a function that gives its value, the argument after it
// (an option without one throws), and throws for an option it does not know.
void each_option(int argc, char** argv,
                 const std::function<void(const std::string& option,
                                          const std::function<std::string()>& value)>& take);

double median(std::vector<double> values);

template <typename Field>
double median_of(const std::vector<Sample>& samples, Field field) {
  std::vector<double> values;
  for (const Sample& sample : samples)
    values.push_back(static_cast<double>(sample.*field));
  return median(values);
}

long max_rss(const std::vector<Sample>& samples);

std::string fixed(double value, int decimals);

// One line of progress on standard error.
void note(const std::string& what, const Sample& sample);

// The CPUs, their model and the kernel, for the head of a report.
std::string machine_line();

}  // namespace quibol::bench
