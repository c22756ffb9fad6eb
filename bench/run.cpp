// quibol-bench-run: measures quibol /R and /B against their I/O floors.
//
//   quibol-bench-run [--players 1000,10000] [--runs 5] [--work DIR] [--out FILE]
//                    [--quibol PATH] [--floors-only]
//
// For each player count, in one run and alternating:
//   /R      quibol /R, floor close (fsync), floor close-nosync and floor
//           close-staged; each on a
//           freshly generated installation (generated and synced to disk
//           outside the timed part); every record is checked afterwards;
//   /B      quibol /B and floor list on one installation; quibol's
//           PLAYERS.LST must equal the floor's byte for byte;
//   screen  quibol /B on a pseudo-terminal: time to its first output byte.
// Then quibol /? on a pseudo-terminal (first byte and whole run) and with
// its output to /dev/null, and /R over 4,000 records whose index also names
// 20,000 players without a record, against the same board without them. Every program is started by
// the static launcher, whose wait4 gives the peak memory. Prints a Markdown report.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "installation.h"
#include "samples.h"

namespace quibol::bench {

namespace {

namespace fs = std::filesystem;

// The generator and the checks must share this value: fresh_installation builds the records from
// it, and check_closed and add_stale_ids derive the same ids from it again instead of reading them
// back from the disk.
constexpr std::uint64_t seed = 1;

// The defaults hold when an option is not given. Inside `work` the subdirectories warm, close,
// list and stale are deleted before and after use, so nothing worth keeping may lie under those
// names. An empty `out` means that the report goes to standard output only.
struct Options {
  std::vector<int> players = {1000, 10000};
  int runs = 5;
  fs::path work = fs::temp_directory_path() / "quibol-bench";
  fs::path quibol = QUIBOL_BINARY;
  fs::path out;
  bool floors_only = false;
};

// The program in the installation's home, drive C at its drive.
Sample launch(const fs::path& directory, const std::vector<std::string>& command, bool on_terminal,
              const fs::path& drive) {
  return bench::launch(QUIBOL_BENCH_LAUNCH, directory, command, on_terminal,
                       {{"QUIBOL_DRIVE_C", drive.string()}});
}

// Gives the whole file as it stands, line ends included, because the callers compare byte for
// byte. A file that cannot be opened throws, so a missing record or listing stops the benchmark.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes out everything the installation's file system holds, so that the
// timed part does not pay for the generator's writes.
void sync_to_disk(const fs::path& path) {
  // syncfs needs an open descriptor on the file system it is to write out; O_DIRECTORY makes the
  // open fail if `path` is not a directory.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || syncfs(fd) != 0)
    throw std::system_error(errno, std::generic_category(), "syncfs");
  close(fd);
}

// Deletes everything under `root` first, so nothing a former run or an aborted benchmark left
// there can count in the next one. The sync comes last because it has to cover what the generator
// wrote.
Layout fresh_installation(const fs::path& root, int players) {
  const Layout layout{root};
  fs::remove_all(root);
  generate_installation(layout, players, seed);
  sync_to_disk(root);
  return layout;
}

// Every record after a period close: name, alias and Banked Time kept (the
// winner's may have grown), ten "0", Bytes Banked kept, "0".
void check_closed(const Layout& layout, int players, bool with_bulletin) {
  const std::string zero(1, '0');
  int changed_bank = 0;
  for (const std::string& id : player_ids(players, seed)) {
    Record expected = player_record(id, seed);
    // Fields 3 to 12 are the ten that are reset; 13 is left as generated and 14 is reset on its
    // own below.
    for (int n = 3; n < 13; ++n)
      expected[n] = zero;
    expected[14] = zero;
    const std::string bytes = read_file(layout.data() / (id + ".DAT"));
    if (bytes == crlf_lines(expected))
      continue;
    // The only other content accepted is 30 more in field 2, so "45" may have become "75". The
    // counter rises only when that second comparison matches, and a second such record throws: at
    // most one player can have won.
    expected[2] = std::to_string(std::stoi(expected[2]) + 30);
    if (bytes != crlf_lines(expected) || ++changed_bank > 1)
      throw std::runtime_error("record " + id + " was not reset as a period close resets it");
  }
  // With a bulletin expected there must be exactly one winner and a bulletin that differs from the
  // generated one. The floors pass false here, so for them no winner is fine as well.
  if (with_bulletin &&
      (changed_bank != 1 || read_file(layout.data() / "QUIBOL.BUL") == last_bulletin))
    throw std::runtime_error("the period close wrote no award or no bulletin");
  // Looks for files that a close should have cleared away, such as temporary ones: whatever is not
  // a .DAT file, the index or the bulletin throws.
  for (const fs::directory_entry& entry : fs::directory_iterator(layout.data())) {
    if (entry.path().extension() != ".DAT" && entry.path().filename() != "QUIBOL.IDX" &&
        entry.path().filename() != "QUIBOL.BUL")
      throw std::runtime_error("left behind: " + entry.path().string());
  }
}

// The samples are kept under the program names that measure() uses. report() looks them up by the
// same names with at(), which throws for an unknown one, so a name must be changed in both places.
// The map also sorts the CPU table by name.
struct Measured {
  int players = 0;
  std::map<std::string, std::vector<Sample>> samples;
};

Measured measure(const Options& options, int players) {
  Measured result{players, {}};
  const fs::path close_root = options.work / "close";
  const std::string quibol = options.quibol.string();

  struct Variant {
    std::string name;
    std::vector<std::string> command;
    bool is_quibol;
  };
  std::vector<Variant> close_variants = {
      {"quibol /R", {quibol, "/R"}, true},
      {"floor close", {QUIBOL_BENCH_FLOOR, "close"}, false},
      {"floor close-nosync", {QUIBOL_BENCH_FLOOR, "close-nosync"}, false},
      {"floor close-staged", {QUIBOL_BENCH_FLOOR, "close-staged"}, false},
  };
  if (options.floors_only)
    close_variants.erase(close_variants.begin());

  std::fprintf(stderr, "%d players\n", players);
  for (int run = 0; run < options.runs; ++run) {
    for (const Variant& variant : close_variants) {
      const Layout layout = fresh_installation(close_root, players);
      const Sample sample = launch(layout.home(), variant.command, false, layout.drive());
      check_closed(layout, players, variant.is_quibol);
      note(variant.name, sample);
      result.samples[variant.name].push_back(sample);
    }
  }

  const Layout list = fresh_installation(options.work / "list", players);
  const fs::path list_file = list.data() / "PLAYERS.LST";
  launch(list.home(), {QUIBOL_BENCH_FLOOR, "list"}, false, list.drive());
  const std::string expected_list = read_file(list_file);
  for (int run = 0; run < options.runs; ++run) {
    if (!options.floors_only) {
      const Sample sample = launch(list.home(), {quibol, "/B"}, false, list.drive());
      if (read_file(list_file) != expected_list)
        throw std::runtime_error("quibol /B wrote another PLAYERS.LST than the floor");
      note("quibol /B", sample);
      result.samples["quibol /B"].push_back(sample);
    }
    const Sample sample = launch(list.home(), {QUIBOL_BENCH_FLOOR, "list"}, false, list.drive());
    note("floor list", sample);
    result.samples["floor list"].push_back(sample);
  }
  if (!options.floors_only) {
    for (int run = 0; run < options.runs; ++run) {
      const Sample sample = launch(list.home(), {quibol, "/B"}, true, list.drive());
      note("quibol /B on a terminal", sample);
      result.samples["quibol /B pty"].push_back(sample);
    }
  }
  // The look at the board that changes nothing, on the same installation.
  std::vector<Variant> check_variants = {
      {"quibol-check", {QUIBOL_CHECK_BINARY}, true},
      {"quibol-check --all", {QUIBOL_CHECK_BINARY, "--all"}, true},
      {"quibol-check --bulletin", {QUIBOL_CHECK_BINARY, "--bulletin"}, true},
      {"floor read", {QUIBOL_BENCH_FLOOR, "read"}, false},
  };
  if (options.floors_only)
    check_variants.erase(check_variants.begin(), check_variants.begin() + 3);
  for (int run = 0; run < options.runs; ++run) {
    for (const Variant& variant : check_variants) {
      const Sample sample = launch(list.home(), variant.command, false, list.drive());
      note(variant.name, sample);
      result.samples[variant.name].push_back(sample);
    }
  }
  fs::remove_all(close_root);
  fs::remove_all(options.work / "list");
  return result;
}

// A board whose index still names many players without a record: 4,000
// records, and five stale ids after each of their lines (20,000), as an
// index that the game kept adding to while the records went. Each stale id
// is a name the data directory lacks; the close must cost no more for them
// than a reading of the directory.
constexpr int stale_board_records = 4000;
constexpr int stale_ids_per_record = 5;

// Both lists stay empty with --floors-only, and report() then leaves out the section on stale ids.
struct StaleMeasured {
  std::vector<Sample> with_stale;
  std::vector<Sample> without;
};

void add_stale_ids(const Layout& layout) {
  std::string index;
  // The numbers run on across the records: the first id is followed by 900000 to 900004, the
  // second by 900005 to 900009, and the last number is 919999.
  int stale = 900000;
  for (const std::string& id : player_ids(stale_board_records, seed)) {
    index += id + "\r\n";
    for (int n = 0; n < stale_ids_per_record; ++n)
      index += std::to_string(stale++) + "\r\n";
  }
  // Replaces the generated index. The stream is a temporary and closes at the end of this
  // statement, so the file is written before the caller syncs.
  std::ofstream(layout.data() / "QUIBOL.IDX", std::ios::binary) << index;
}

StaleMeasured measure_stale(const Options& options) {
  StaleMeasured result;
  const fs::path root = options.work / "stale";
  std::fprintf(stderr, "%d records, %d stale ids\n", stale_board_records,
               stale_board_records * stale_ids_per_record);
  for (int run = 0; run < options.runs; ++run) {
    // Both boards are measured in turn within each run, so their ratio is taken under like
    // conditions.
    for (const bool stale : {true, false}) {
      Layout layout = fresh_installation(root, stale_board_records);
      if (stale) {
        add_stale_ids(layout);
        // fresh_installation synced before the index was replaced; without this second sync the
        // timed close could pay for writing the new index.
        sync_to_disk(root);
      }
      const Sample sample =
          launch(layout.home(), {options.quibol.string(), "/R"}, false, layout.drive());
      check_closed(layout, stale_board_records, true);
      note(stale ? "quibol /R stale ids" : "quibol /R", sample);
      (stale ? result.with_stale : result.without).push_back(sample);
    }
  }
  fs::remove_all(root);
  return result;
}

// The device and file system of the longest mount point that holds `path`.
std::string file_system_of(const fs::path& path) {
  // Resolves links, so that the comparison sees the real location. canonical throws if the path
  // does not exist; run() creates the work directory long before.
  const std::string target = fs::canonical(path).string();
  std::ifstream mounts("/proc/self/mounts");
  std::string best_point, best;
  for (std::string device, point, type, rest; mounts >> device >> point >> type;) {
    std::getline(mounts, rest);
    // A prefix counts only if it ends at a path component: /home holds /home/a but not /homework.
    // The root is named apart because its slash is already the whole prefix.
    const bool holds =
        target.rfind(point, 0) == 0 &&
        (point == "/" || target.size() == point.size() || target[point.size()] == '/');
    // With equal length the later line wins, since a later mount on the same point covers the
    // earlier one.
    if (holds && point.size() >= best_point.size()) {
      best_point = point;
      best = type + " on " + device + " (mounted at " + point + ")";
    }
  }
  return best;
}

std::string report(const Options& options, const std::vector<Measured>& results,
                   const std::vector<Sample>& help_pty, const std::vector<Sample>& help_null,
                   const StaleMeasured& stale) {
  std::ostringstream out;
  out << "Machine: " << machine_line() << "; " << file_system_of(options.work) << "\n\n";
  out << "Medians of " << options.runs << " runs, wall time in ms.\n\n";
  auto ratio = [](double a, double b) { return b > 0 ? fixed(a / b, 2) : std::string("-"); };
  if (!options.floors_only) {
    out << "| Players | /R | floor close (fsync) | ratio | floor close (no fsync) | ratio | "
           "floor close (staged) | ratio | /B | floor list | ratio | peak RSS /R | peak RSS /B | "
           "first screen /B |\n"
        << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  } else {
    out << "| Players | floor close (fsync) | floor close (no fsync) | floor close (staged) | "
           "floor list |\n"
        << "|---:|---:|---:|---:|---:|\n";
  }
  for (const Measured& m : results) {
    auto wall = [&](const char* name) { return median_of(m.samples.at(name), &Sample::wall_ms); };
    const double close_sync = wall("floor close");
    const double close_nosync = wall("floor close-nosync");
    const double close_staged = wall("floor close-staged");
    const double list = wall("floor list");
    if (options.floors_only) {
      out << "| " << m.players << " | " << fixed(close_sync, 1) << " | " << fixed(close_nosync, 1)
          << " | " << fixed(close_staged, 1) << " | " << fixed(list, 1) << " |\n";
      continue;
    }
    const double close = wall("quibol /R");
    const double players_list = wall("quibol /B");
    out << "| " << m.players << " | " << fixed(close, 1) << " | " << fixed(close_sync, 1) << " | "
        << ratio(close, close_sync) << " | " << fixed(close_nosync, 1) << " | "
        << ratio(close, close_nosync) << " | " << fixed(close_staged, 1) << " | "
        << ratio(close, close_staged) << " | " << fixed(players_list, 1) << " | " << fixed(list, 1)
        << " | " << ratio(players_list, list) << " | " << max_rss(m.samples.at("quibol /R"))
        << " KB | " << max_rss(m.samples.at("quibol /B")) << " KB | "
        << fixed(median_of(m.samples.at("quibol /B pty"), &Sample::first_output_ms), 2)
        << " ms |\n";
  }
  out << "\nCPU time (medians, ms user + system) and peak RSS of every program:\n\n"
      << "| Players | program | wall | user | system | peak RSS "
         "|\n|---:|---|---:|---:|---:|---:|\n";
  for (const Measured& m : results) {
    for (const auto& [name, samples] : m.samples) {
      out << "| " << m.players << " | " << name << " | "
          << fixed(median_of(samples, &Sample::wall_ms), 1) << " | "
          << fixed(median_of(samples, &Sample::user_ms), 1) << " | "
          << fixed(median_of(samples, &Sample::system_ms), 1) << " | " << max_rss(samples)
          << " KB |\n";
    }
  }
  out << "\nThe look at the board (medians, wall time in ms):\n\n";
  if (!options.floors_only) {
    out << "| Players | quibol-check | floor read | ratio | quibol-check --all | ratio | "
           "quibol-check --bulletin | ratio | peak RSS | peak RSS --all |\n"
           "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  } else {
    out << "| Players | floor read |\n|---:|---:|\n";
  }
  for (const Measured& m : results) {
    auto wall = [&](const char* name) { return median_of(m.samples.at(name), &Sample::wall_ms); };
    const double floor = wall("floor read");
    if (options.floors_only) {
      out << "| " << m.players << " | " << fixed(floor, 1) << " |\n";
      continue;
    }
    const double check = wall("quibol-check");
    const double all = wall("quibol-check --all");
    const double bulletin = wall("quibol-check --bulletin");
    out << "| " << m.players << " | " << fixed(check, 1) << " | " << fixed(floor, 1) << " | "
        << ratio(check, floor) << " | " << fixed(all, 1) << " | " << ratio(all, floor) << " | "
        << fixed(bulletin, 1) << " | " << ratio(bulletin, floor) << " | "
        << max_rss(m.samples.at("quibol-check")) << " KB | "
        << max_rss(m.samples.at("quibol-check --all")) << " KB |\n";
  }
  if (!help_pty.empty()) {
    out << "\nquibol /? on a terminal: first byte after "
        << fixed(median_of(help_pty, &Sample::first_output_ms), 2) << " ms, whole run "
        << fixed(median_of(help_pty, &Sample::wall_ms), 2) << " ms; with its output to /dev/null "
        << fixed(median_of(help_null, &Sample::wall_ms), 2) << " ms; peak RSS " << max_rss(help_pty)
        << " KB.\n";
  }
  if (!stale.with_stale.empty()) {
    const double with_stale = median_of(stale.with_stale, &Sample::wall_ms);
    const double without = median_of(stale.without, &Sample::wall_ms);
    out << "\nStale ids (medians, wall time in ms):\n\n"
        << "| Records | stale ids | /R | /R without them | ratio | peak RSS | peak RSS without "
           "|\n|---:|---:|---:|---:|---:|---:|---:|\n"
        << "| " << stale_board_records << " | " << stale_board_records * stale_ids_per_record
        << " | " << fixed(with_stale, 1) << " | " << fixed(without, 1) << " | "
        << ratio(with_stale, without) << " | " << max_rss(stale.with_stale) << " KB | "
        << max_rss(stale.without) << " KB |\n";
  }
  return out.str();
}

// Splits at the commas: "1000,10000" gives 1000 and 10000. An item that does not begin with a
// number makes stoi throw, which main reports.
std::vector<int> parse_counts(const std::string& text) {
  std::vector<int> counts;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');)
    counts.push_back(std::stoi(item));
  return counts;
}

Options parse(int argc, char** argv) {
  Options options;
  each_option(argc, argv, [&](const std::string& option, const auto& value) {
    if (option == "--players") {
      options.players = parse_counts(value());
    } else if (option == "--runs") {
      options.runs = std::stoi(value());
    } else if (option == "--work") {
      // The programs run in the home directory inside it and are given
      // the drive as a path: it must not depend on where they stand.
      options.work = fs::absolute(value());
    } else if (option == "--out") {
      options.out = value();
    } else if (option == "--quibol") {
      options.quibol = value();
    } else if (option == "--floors-only") {
      options.floors_only = true;
    } else {
      throw std::runtime_error("unknown option " + option);
    }
  });
  if (options.runs < 1)
    throw std::runtime_error("--runs must be at least 1");
  return options;
}

// The work directory must exist before anything else, as the installations and file_system_of
// depend on it. The report is built only after all measuring, so an error on the way ends the
// program without a partial report.
int run(int argc, char** argv) {
  const Options options = parse(argc, argv);
  fs::create_directories(options.work);

  // One untimed round on a small installation brings every program into the
  // page cache.
  const Layout warm = fresh_installation(options.work / "warm", 10);
  launch(warm.home(), {QUIBOL_BENCH_FLOOR, "close"}, false, warm.drive());
  if (!options.floors_only)
    launch(warm.home(), {options.quibol.string(), "/R"}, false, warm.drive());

  // Both stay empty with --floors-only, which makes report() skip the paragraph on /?.
  std::vector<Sample> help_pty, help_null;
  if (!options.floors_only) {
    for (int run = 0; run < options.runs; ++run) {
      help_pty.push_back(launch(warm.home(), {options.quibol.string(), "/?"}, true, warm.drive()));
      help_null.push_back(
          launch(warm.home(), {options.quibol.string(), "/?"}, false, warm.drive()));
      note("quibol /? on a terminal", help_pty.back());
    }
  }
  // Not before this point: the /? runs above start in the home directory of this installation.
  fs::remove_all(options.work / "warm");

  std::vector<Measured> results;
  for (int players : options.players)
    results.push_back(measure(options, players));
  const StaleMeasured stale = options.floors_only ? StaleMeasured{} : measure_stale(options);

  const std::string text = report(options, results, help_pty, help_null, stale);
  std::fputs(text.c_str(), stdout);
  if (!options.out.empty())
    std::ofstream(options.out) << text;
  return 0;
}

}  // namespace

}  // namespace quibol::bench

// Errors from every step, a bad option as well as a failed check, arrive here as exceptions and
// become one line on standard error and exit status 1.
int main(int argc, char** argv) {
  try {
    return quibol::bench::run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quibol-bench-run: %s\n", error.what());
    return 1;
  }
}
