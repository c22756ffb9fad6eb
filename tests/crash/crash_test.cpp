// The real quibol /R and /U over an installation of 5,000 players, killed
// with SIGKILL at random moments: after every kill each record is whole, its
// old content or its new one, byte for byte; the next full run leaves no
// temporary file, and a rerun of /U after a killed /U finishes the
// conversion.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/installation_tree.h"

extern char** environ;

namespace quibol {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int player_count = 5000;
constexpr int bulk_time = 30;
constexpr std::uint32_t random_seed = 20261222;
// Workers run side by side, each over its own installation.
constexpr int close_workers = 4;
constexpr int close_kills_per_worker = 40;
// Every so many kills a run goes to its end, to show it cleans up after them.
constexpr int close_kills_per_full_run = 10;
constexpr int upgrade_workers = 8;
constexpr int upgrade_kills_per_worker = 6;

// Fast and roomy: the page cache is all a killed process leaves behind.
fs::path scratch_directory() {
  const char* chosen = std::getenv("QUIBOL_CRASH_DIR");
  if (chosen)
    return chosen;
  if (::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return ::testing::TempDir();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string id_of(int player) {
  return std::to_string(player);
}
std::string record_name(int player) {
  return id_of(player) + ".DAT";
}

// What a record may hold at any moment, and what was found.
struct Tally {
  int kills = 0;
  int full_runs = 0;
  int torn = 0;
  int lost = 0;
  int torn_configs = 0;
  int leftover_temporaries = 0;
  int unfinished = 0;  // a full run that did not end as it should
  std::vector<std::string> notes;

  void add(const Tally& other) {
    kills += other.kills;
    full_runs += other.full_runs;
    torn += other.torn;
    lost += other.lost;
    torn_configs += other.torn_configs;
    leftover_temporaries += other.leftover_temporaries;
    unfinished += other.unfinished;
    notes.insert(notes.end(), other.notes.begin(), other.notes.end());
  }
};

struct Ended {
  bool killed = false;  // SIGKILL ended it; otherwise it ran to its end
  int status = -1;
};

// One installation and the quibol runs over it.
class Worker {
 public:
  explicit Worker(int number)
      : tree_(scratch_directory()), random_(random_seed + static_cast<std::uint32_t>(number)) {
    output_ = tree_.root() / "screen.txt";
  }

  InstallationTree& tree() { return tree_; }
  std::mt19937& random() { return random_; }

  // Starts quibol with the switch, the keys on a pipe and the final screen
  // going to screen.txt; kills it after `delay` unless it has ended by then.
  Ended run(const char* switch_text, const std::string& keys, std::chrono::microseconds delay,
            bool kill_it) {
    std::vector<std::string> env_strings;
    for (char** variable = environ; *variable; ++variable) {
      const std::string text = *variable;
      if (!text.starts_with("QUIBOL_DRIVE_C=") && !text.starts_with("COMSPEC="))
        env_strings.push_back(text);
    }
    env_strings.push_back("QUIBOL_DRIVE_C=" + tree_.drive().string());
    env_strings.push_back(std::string("COMSPEC=") + QUIBOL_CMD_BINARY);
    std::vector<char*> envp;
    for (std::string& text : env_strings)
      envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = QUIBOL_BINARY;
    std::string argument = switch_text;
    char* argv[] = {program.data(), argument.data(), nullptr};
    const std::string home = tree_.home().string();

    int keys_pipe[2];
    if (::pipe2(keys_pipe, O_CLOEXEC) != 0)
      return {};
    if (!keys.empty() &&
        ::write(keys_pipe[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      return {};
    ::close(keys_pipe[1]);
    const int screen = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (::chdir(home.c_str()) != 0)
        ::_exit(126);
      ::dup2(keys_pipe[0], STDIN_FILENO);
      ::dup2(screen, STDOUT_FILENO);
      ::dup2(screen, STDERR_FILENO);
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    ::close(keys_pipe[0]);
    ::close(screen);
    if (pid < 0)
      return {};

    if (kill_it) {
      std::this_thread::sleep_for(delay);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Ended ended;
    ended.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
  }

  std::string screen() const { return read_file(output_); }

  // Temporary files in the data directory.
  int temporaries() const {
    int count = 0;
    for (const std::string& name : tree_.data_names())
      count += is_temporary_name(name);
    return count;
  }

 private:
  InstallationTree tree_;
  std::mt19937 random_;
  fs::path output_;
};

// --- /R ---------------------------------------------------------------

struct CloseContents {
  std::vector<std::string> old_bytes, reset_bytes, winner_bytes;
  int winner = 0;  // of a full run from the old contents
};

const CloseContents& close_contents() {
  static const CloseContents contents = [] {
    CloseContents c;
    int best = 0;
    c.old_bytes.resize(player_count + 1);
    c.reset_bytes.resize(player_count + 1);
    c.winner_bytes.resize(player_count + 1);
    for (int player = 1; player <= player_count; ++player) {
      c.old_bytes[player] = crlf(player_lines(player));
      c.reset_bytes[player] = crlf(reset_player_lines(player));
      c.winner_bytes[player] = crlf(reset_player_lines(player, bulk_time));
      if (score_of_seed(player) > best) {
        best = score_of_seed(player);
        c.winner = player;
      }
    }
    return c;
  }();
  return contents;
}

void install_for_close(const InstallationTree& tree) {
  tree.write_home("QUIBOL.CFG", crlf(current_config()));
  std::string index;
  for (int player = 1; player <= player_count; ++player) {
    tree.write_data(record_name(player), close_contents().old_bytes[player]);
    index += id_of(player) + "\r\n";
  }
  tree.write_data("QUIBOL.IDX", index);
}

// Checks every record after a kill and puts back the old content of those
// that changed, so that the next run has every record to rewrite.
void check_close_records(Worker& worker, Tally& tally, bool after_full_run) {
  const CloseContents& c = close_contents();
  for (int player = 1; player <= player_count; ++player) {
    const fs::path path = worker.tree().data() / record_name(player);
    if (!fs::exists(path)) {
      ++tally.lost;
      tally.notes.push_back("/R lost " + record_name(player));
      worker.tree().write_data(record_name(player), c.old_bytes[player]);
      continue;
    }
    const std::string bytes = read_file(path);
    if (after_full_run) {
      const std::string& expected =
          player == c.winner ? c.winner_bytes[player] : c.reset_bytes[player];
      if (bytes != expected) {
        ++tally.unfinished;
        tally.notes.push_back("/R full run left " + record_name(player) + " unreset");
      }
    } else if (bytes != c.old_bytes[player] && bytes != c.reset_bytes[player] &&
               bytes != c.winner_bytes[player]) {
      ++tally.torn;
      tally.notes.push_back("/R tore " + record_name(player) + ": [" + bytes + "]");
    }
    if (bytes != c.old_bytes[player])
      worker.tree().write_data(record_name(player), c.old_bytes[player]);
  }
}

Tally close_worker(int number) {
  Tally tally;
  Worker worker(number);
  install_for_close(worker.tree());
  const std::string config = read_file(worker.tree().home() / "QUIBOL.CFG");
  const std::string index = worker.tree().read_data("QUIBOL.IDX");

  // A full run first: it shows how long a run takes.
  const auto start = Clock::now();
  worker.run("/R", "", {}, false);
  const auto full_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  check_close_records(worker, tally, true);
  ++tally.full_runs;

  std::uniform_int_distribution<std::int64_t> moment(0, full_time.count());
  int kills = 0;
  while (kills < close_kills_per_worker) {
    const Ended ended =
        worker.run("/R", "", std::chrono::microseconds(moment(worker.random())), true);
    const bool full = !ended.killed;
    if (full) {
      ++tally.full_runs;
      if (ended.status != 0 || worker.screen() != plain_screen(11, "Done!"))
        ++tally.unfinished;
      tally.leftover_temporaries += worker.temporaries();
    } else {
      ++kills;
    }
    check_close_records(worker, tally, full);
    if (read_file(worker.tree().home() / "QUIBOL.CFG") != config ||
        worker.tree().read_data("QUIBOL.IDX") != index) {
      ++tally.torn_configs;
      tally.notes.push_back("/R changed QUIBOL.CFG or QUIBOL.IDX");
    }
    if (!full && kills % close_kills_per_full_run == 0) {
      // The run after the kills: it finishes and takes every temporary file
      // with it.
      const Ended after = worker.run("/R", "", {}, false);
      ++tally.full_runs;
      if (after.status != 0 || worker.screen() != plain_screen(11, "Done!"))
        ++tally.unfinished;
      tally.leftover_temporaries += worker.temporaries();
      check_close_records(worker, tally, true);
    }
  }
  tally.kills = kills;
  return tally;
}

// --- /U ---------------------------------------------------------------

const std::string& legacy_config_bytes() {
  static const std::string bytes = crlf(legacy_config());
  return bytes;
}

std::string legacy_record(int player) {
  return crlf(legacy_player_lines(player));
}
std::string converted_record(int player) {
  return legacy_record(player) + "0\r\n0\r\n";
}

void install_for_upgrade(const InstallationTree& tree) {
  tree.write_home("QUIBOL.CFG", legacy_config_bytes());
  for (int player = 1; player <= player_count; ++player)
    tree.write_data(record_name(player), legacy_record(player));
}

// After a kill: every record legacy or converted, the configuration old or new.
void check_upgrade_kill(Worker& worker, const std::string& new_config, Tally& tally) {
  for (int player = 1; player <= player_count; ++player) {
    const fs::path path = worker.tree().data() / record_name(player);
    if (!fs::exists(path)) {
      ++tally.lost;
      tally.notes.push_back("/U lost " + record_name(player));
      continue;
    }
    const std::string bytes = read_file(path);
    if (bytes != legacy_record(player) && bytes != converted_record(player)) {
      ++tally.torn;
      tally.notes.push_back("/U tore " + record_name(player) + ": [" + bytes + "]");
    }
  }
  const std::string config = read_file(worker.tree().home() / "QUIBOL.CFG");
  if (config != legacy_config_bytes() && config != new_config) {
    ++tally.torn_configs;
    tally.notes.push_back("/U tore QUIBOL.CFG: [" + config + "]");
  }
}

// After the rerun: everything converted, indexed, and cleaned up.
void check_upgrade_finished(Worker& worker, const Ended& ended, Tally& tally) {
  bool finished = ended.status == 0 && worker.screen() == plain_screen(1, "Done!");
  std::set<std::string> indexed;
  const std::string index = worker.tree().read_data("QUIBOL.IDX");
  for (std::size_t at = 0; at < index.size();) {
    const std::size_t end = index.find("\r\n", at);
    if (end == std::string::npos)
      break;
    indexed.insert(index.substr(at, end - at));
    at = end + 2;
  }
  for (int player = 1; player <= player_count; ++player) {
    const std::string bytes = worker.tree().read_data(record_name(player));
    if (bytes != converted_record(player) || !indexed.count(id_of(player))) {
      finished = false;
      if (bytes.empty()) {
        ++tally.lost;
        tally.notes.push_back("/U rerun lost " + record_name(player));
      }
    }
  }
  if (fs::exists(worker.tree().data() / "QUIBOL.TMP"))
    finished = false;
  tally.leftover_temporaries += worker.temporaries();
  if (!finished) {
    ++tally.unfinished;
    tally.notes.push_back("/U rerun did not finish the conversion: " + worker.screen());
  }
}

void restore_upgrade(Worker& worker) {
  worker.tree().write_home("QUIBOL.CFG", legacy_config_bytes());
  for (int player = 1; player <= player_count; ++player) {
    if (worker.tree().read_data(record_name(player)) != legacy_record(player))
      worker.tree().write_data(record_name(player), legacy_record(player));
  }
}

Tally upgrade_worker(int number) {
  Tally tally;
  Worker worker(100 + number);
  install_for_upgrade(worker.tree());

  const auto start = Clock::now();
  const Ended first = worker.run("/U", "N", {}, false);
  const auto full_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ++tally.full_runs;
  check_upgrade_finished(worker, first, tally);
  const std::string new_config = read_file(worker.tree().home() / "QUIBOL.CFG");
  restore_upgrade(worker);

  std::uniform_int_distribution<std::int64_t> moment(0, full_time.count());
  int kills = 0;
  while (kills < upgrade_kills_per_worker) {
    const Ended ended =
        worker.run("/U", "N", std::chrono::microseconds(moment(worker.random())), true);
    if (ended.killed) {
      ++kills;
      check_upgrade_kill(worker, new_config, tally);
    }
    const Ended rerun = worker.run("/U", "N", {}, false);
    ++tally.full_runs;
    check_upgrade_finished(worker, rerun, tally);
    restore_upgrade(worker);
  }
  tally.kills = kills;
  return tally;
}

template <typename Work>
Tally run_workers(int count, Work work) {
  std::vector<Tally> tallies(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  for (int n = 0; n < count; ++n)
    threads.emplace_back([&, n] { tallies[static_cast<std::size_t>(n)] = work(n); });
  for (std::thread& thread : threads)
    thread.join();
  Tally total;
  for (const Tally& tally : tallies)
    total.add(tally);
  return total;
}

void report(const char* what, const Tally& tally) {
  std::cout << what << ": " << tally.kills << " kills, " << tally.full_runs << " full runs, "
            << tally.torn << " torn records, " << tally.lost << " lost records, "
            << tally.torn_configs << " torn configuration or index files, "
            << tally.leftover_temporaries << " temporary files left after full runs, "
            << tally.unfinished << " unfinished full runs\n";
  for (std::size_t n = 0; n < tally.notes.size() && n < 10; ++n)
    std::cout << "  " << tally.notes[n].substr(0, 300) << "\n";
  ::testing::Test::RecordProperty(std::string(what) + "_kills", tally.kills);
  ::testing::Test::RecordProperty(std::string(what) + "_torn", tally.torn);
  ::testing::Test::RecordProperty(std::string(what) + "_lost", tally.lost);
}

TEST(CrashTest, KilledRunsLeaveEveryRecordWhole) {
  const Tally close = run_workers(close_workers, close_worker);
  report("/R", close);
  const Tally upgrade = run_workers(upgrade_workers, upgrade_worker);
  report("/U", upgrade);
  Tally all = close;
  all.add(upgrade);
  report("all", all);

  EXPECT_GE(all.kills, 200);
  EXPECT_EQ(all.torn, 0);
  EXPECT_EQ(all.lost, 0);
  EXPECT_EQ(all.torn_configs, 0);
  EXPECT_EQ(all.leftover_temporaries, 0);
  EXPECT_EQ(all.unfinished, 0);
}

}  // namespace
}  // namespace quibol
