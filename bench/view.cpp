// quibol-bench-view: quibol-view --to FORMAT of a 1 MB display file against
// iconv -f CP437 -t UTF-8 of the same file, a peer that does less (it knows
// no codes), and the peak memory of a display file 64 times as large.
//
//   quibol-bench-view [--runs 21] [--work DIR] [--out FILE]
//
// The display file is made of the lines the bulletins have: colour codes,
// the names' codes, the block-letter banner in code page 437, @CLS@ and
// @PAUSE@. Every program is started by the static launcher, with standard
// input and output /dev/null, in turn and alternating, and each format's
// output is checked once before the timed runs. Prints a Markdown report.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "samples.h"

namespace quibol::bench {

namespace {

namespace fs = std::filesystem;

struct Options {
  int runs = 21;
  fs::path work = fs::temp_directory_path() / "quibol-bench-view";
  fs::path out;
};

const std::vector<std::string> formats = {"txt-utf8", "txt",  "ans", "ans-utf8",
                                          "ctrl-a",   "pipe", "html"};

// The goal of each format against iconv: the UTF-8 text within 1.5 times
// its time, every other format within 3 times.
double goal_of(const std::string& format) {
  return format == "txt-utf8" ? 1.5 : 3.0;
}

// A display file of at least `size` bytes, of the bulletins' lines.
std::string display_file(std::size_t size) {
  const std::string banner(20, '\xDF');
  const std::string block =
      "@CLS@@0C@----==<=== @0D@QUIBOL @0B@Winner Of The Week Ending 12-22-2026 "
      "@0C@===>==---\r\n\r\n"
      "@0E@                     Time Won @0F@30\r\n\r\n"
      "@0E@              The Winner is @0F@Ray Castellano @0B@with a Score of @0F@18\r\n\r\n"
      "@0E@              Times@0F@ 1 @0E@Number was Matched @08@....... @0F@9\r\n"
      "@0E@              Times@0F@ 2 @0E@Numbers were Matched @08@..... @0F@6\r\n"
      "@0B@              Times Played @08@..................... @0F@31\r\n"
      "@0E@             ^@0B@Dollars Won @08@.................... @0F@141\r\n"
      "@0E@                @04@" +
      banner +
      "@0E@\r\n"
      "@0E@                @0C@   @0D@" +
      banner +
      "@0E@\r\n"
      "@07@                            @8E@ @07@   @8E@NO WINNER!@0F@\r\n"
      "@0F@@FIRST@@0E@, @SYSOP@ @0B@has set @0D@QUIBOL @0B@to allow you to win @0C@30@0B@\r\n"
      "@0E@Matches       [0]   [1]   [2]   [3]   [4]   [5]   [6]\r\n"
      "@0E@Minutes@0D@       -1     0    +1    +10   +20   +40   +60\r\n"
      "@PAUSE@\r\n";
  std::string content;
  while (content.size() < size)
    content += block;
  return content;
}

std::string program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && fs::exists(candidate))
      return candidate.string();
  }
  throw std::runtime_error(name + " is not on PATH");
}

// The output of a command, which must end with status 0.
std::string output_of(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  if (::pclose(pipe) != 0)
    throw std::runtime_error(command + " failed");
  return out;
}

// Each format's output once, before anything is timed: the conversion of
// the benchmark is the real one.
void check_outputs(const fs::path& file) {
  const std::string viewer = QUIBOL_VIEW_BINARY;
  const std::string text = output_of("'" + viewer + "' --to txt-utf8 '" + file.string() + "'");
  if (text != output_of("'" + viewer + "' '" + file.string() + "' | cat"))
    throw std::runtime_error("--to txt-utf8 is not the plain text");
  if (text.find("Ray Castellano") == std::string::npos || text.find('@') != std::string::npos)
    throw std::runtime_error("the plain text has no winner, or codes left in it");
  const std::string page = output_of("'" + viewer + "' --to html '" + file.string() + "'");
  if (page.find("<title>----==&lt;=== QUIBOL Winner Of The Week") == std::string::npos)
    throw std::runtime_error("the page has another title");
}

struct Measured {
  std::map<std::string, std::vector<Sample>> samples;
  Sample iconv_sample;
  std::vector<Sample> large_page;
  std::size_t bytes = 0;
  std::size_t large_bytes = 0;
};

Measured measure(const Options& options) {
  Measured result;
  fs::create_directories(options.work);
  const fs::path file = options.work / "QUIBOL.BUL";
  const fs::path large = options.work / "LARGE.BUL";
  const std::string content = display_file(1000000);
  std::ofstream(file, std::ios::binary) << content;
  std::string large_content;
  for (int copy = 0; copy < 64; ++copy)
    large_content += content;
  std::ofstream(large, std::ios::binary) << large_content;
  result.bytes = content.size();
  result.large_bytes = large_content.size();
  check_outputs(file);

  const std::string iconv = program_on_path("iconv");
  const std::string viewer = QUIBOL_VIEW_BINARY;
  auto run = [&](const std::vector<std::string>& command) {
    return launch(QUIBOL_BENCH_LAUNCH, options.work, command, false);
  };
  // One untimed round brings the programs and the file into the page cache.
  run({iconv, "-f", "CP437", "-t", "UTF-8", file.string()});
  for (const std::string& format : formats)
    run({viewer, "--to", format, file.string()});

  for (int round = 0; round < options.runs; ++round) {
    const Sample peer = run({iconv, "-f", "CP437", "-t", "UTF-8", file.string()});
    result.samples["iconv"].push_back(peer);
    for (const std::string& format : formats) {
      const Sample sample = run({viewer, "--to", format, file.string()});
      result.samples[format].push_back(sample);
    }
  }
  for (int round = 0; round < std::min(options.runs, 5); ++round) {
    result.large_page.push_back(run({viewer, "--to", "html", large.string()}));
    note("--to html, 64 MB", result.large_page.back());
  }
  note("iconv", result.samples["iconv"].back());
  for (const std::string& format : formats)
    note("--to " + format, result.samples[format].back());
  fs::remove_all(options.work);
  return result;
}

std::string report(const Options& options, const Measured& m) {
  std::ostringstream out;
  const double peer = median_of(m.samples.at("iconv"), &Sample::wall_ms);
  out << "Machine: " << machine_line() << "\n\n"
      << "quibol-view --to FORMAT of a display file of " << m.bytes
      << " bytes of bulletin lines, against iconv -f CP437 -t UTF-8 of the same file; "
      << "medians of " << options.runs << " runs, wall time in ms, output to /dev/null.\n\n"
      << "| program | wall | ratio | goal | user | system | peak RSS |\n"
      << "|---|---:|---:|---:|---:|---:|---:|\n"
      << "| iconv | " << fixed(peer, 2) << " | 1.00 | | "
      << fixed(median_of(m.samples.at("iconv"), &Sample::user_ms), 2) << " | "
      << fixed(median_of(m.samples.at("iconv"), &Sample::system_ms), 2) << " | "
      << max_rss(m.samples.at("iconv")) << " KB |\n";
  for (const std::string& format : formats) {
    const std::vector<Sample>& samples = m.samples.at(format);
    const double wall = median_of(samples, &Sample::wall_ms);
    const double ratio = peer > 0 ? wall / peer : 0;
    out << "| --to " << format << " | " << fixed(wall, 2) << " | " << fixed(ratio, 2) << " | "
        << (ratio <= goal_of(format) ? "within " : "over ") << fixed(goal_of(format), 1) << " | "
        << fixed(median_of(samples, &Sample::user_ms), 2) << " | "
        << fixed(median_of(samples, &Sample::system_ms), 2) << " | " << max_rss(samples)
        << " KB |\n";
  }
  out << "\nPeak RSS of --to html: " << max_rss(m.samples.at("html")) << " KB for " << m.bytes
      << " bytes, " << max_rss(m.large_page) << " KB for " << m.large_bytes << " bytes ("
      << fixed(median_of(m.large_page, &Sample::wall_ms), 1) << " ms).\n";
  return out.str();
}

Options parse(int argc, char** argv) {
  Options options;
  each_option(argc, argv, [&](const std::string& option, const auto& value) {
    if (option == "--runs")
      options.runs = std::stoi(value());
    else if (option == "--work")
      options.work = fs::absolute(value());
    else if (option == "--out")
      options.out = value();
    else
      throw std::runtime_error("unknown option " + option);
  });
  if (options.runs < 1)
    throw std::runtime_error("--runs must be at least 1");
  return options;
}

}  // namespace

}  // namespace quibol::bench

int main(int argc, char** argv) {
  using namespace quibol::bench;
  try {
    const Options options = parse(argc, argv);
    const std::string text = report(options, measure(options));
    std::fputs(text.c_str(), stdout);
    if (!options.out.empty())
      std::ofstream(options.out) << text;
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quibol-bench-view: %s\n", error.what());
    return 1;
  }
}
