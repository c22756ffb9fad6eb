// The real quibol /R and /U over an installation of 5,000 players, ended at
// random moments by SIGKILL (and now and then by SIGINT or SIGTERM).
//
// /R is one transaction: after each kill and one recovery run (/B), the whole
// tree but PLAYERS.LST is byte for byte either as it was before the close or
// as a whole close leaves it; never a third state. /U rewrites each record on
// its own: after a kill each record is its old or its new content, and a
// rerun finishes the conversion and leaves no temporary file.
//
// QUIBOL_CRASH_KILLS sets how many times /R is ended and QUIBOL_CRASH_SECONDS
// how long it may take at most (the seeded defaults run in every test run;
// the soak raises both), QUIBOL_CRASH_SEED the seed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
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

#include "faults/sites.h"
#include "support/posix/memory_directory.h"

extern char** environ;

namespace quibol {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int player_count = 5000;
// Workers run side by side, each over its own installation.
constexpr int close_workers = 4;
constexpr int default_close_kills = 200;
// After this long no more runs are ended, so the test is bounded however slow
// the machine; a machine that reached fewer kills by then fails it. A
// two-core machine needs some 50 to 180 seconds.
constexpr int default_close_seconds = 300;
constexpr int upgrade_workers = 8;
constexpr int upgrade_kills_per_worker = 6;

int setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : fallback;
}

std::uint32_t random_seed() {
  return static_cast<std::uint32_t>(setting("QUIBOL_CRASH_SEED", 20261222));
}

fs::path scratch_directory() {
  const char* chosen = std::getenv("QUIBOL_CRASH_DIR");
  return chosen ? fs::path(chosen) : memory_directory();
}

std::string id_of(int player) {
  return std::to_string(player);
}

// What a record may hold at any moment, and what was found.
struct Tally {
  int kills = 0;
  int full_runs = 0;
  int before_states = 0;  // /R: as before the close
  int after_states = 0;   // /R: as the whole close leaves it
  int third_states = 0;   // /R: anything else
  int torn = 0;
  int lost = 0;
  int torn_configs = 0;
  int leftover_temporaries = 0;
  int unfinished = 0;  // a full run that did not end as it should
  std::vector<std::string> notes;

  void add(const Tally& other) {
    kills += other.kills;
    full_runs += other.full_runs;
    before_states += other.before_states;
    after_states += other.after_states;
    third_states += other.third_states;
    torn += other.torn;
    lost += other.lost;
    torn_configs += other.torn_configs;
    leftover_temporaries += other.leftover_temporaries;
    unfinished += other.unfinished;
    notes.insert(notes.end(), other.notes.begin(), other.notes.end());
  }
};

struct Ended {
  bool killed = false;  // the signal ended it; otherwise it ran to its end
  int status = -1;
};

// One installation and the quibol runs over it.
class Worker {
 public:
  explicit Worker(int number)
      : tree_(scratch_directory()), random_(random_seed() + static_cast<std::uint32_t>(number)) {
    output_ = tree_.root() / "screen.txt";
  }

  InstallationTree& tree() { return tree_; }
  std::mt19937& random() { return random_; }

  // Starts quibol with the switch, the keys on a pipe and the final screen
  // going to screen.txt; sends it the signal after `delay` unless it has
  // ended by then (signal 0: runs it to its end).
  Ended run(const char* switch_text, const std::string& keys, std::chrono::microseconds delay,
            int signal_number) {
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

    if (signal_number != 0) {
      std::this_thread::sleep_for(delay);
      ::kill(pid, signal_number);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Ended ended;
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // SIGINT and SIGTERM end it with 128 plus the signal, after its handler.
    ended.killed = (WIFSIGNALED(status) && WTERMSIG(status) == signal_number) ||
                   (signal_number != 0 && ended.status == 128 + signal_number);
    return ended;
  }

  std::string screen() const { return read_file(output_); }

  // Temporary files in the data directory.
  int temporaries() const {
    int count = 0;
    for (const std::string& name : tree_.data_names())
      count += is_leftover_name(name);
    return count;
  }

 private:
  InstallationTree tree_;
  std::mt19937 random_;
  fs::path output_;
};

// --- /R ---------------------------------------------------------------

// The tree as the before-or-after check sees it: everything but the players
// list and the test's own screen file, the bulletin's date taken out so that
// a run past midnight still compares.
Snapshot close_state(const InstallationTree& tree) {
  Snapshot snapshot = tree.files();
  snapshot.erase(key_of("PLAYERS.LST"));
  snapshot.erase("screen.txt");
  const auto bulletin = snapshot.find(key_of("QUIBOL.BUL"));
  if (bulletin != snapshot.end())
    bulletin->second = with_bulletin_date(bulletin->second, "MM-DD-YYYY");
  return snapshot;
}

// Puts the tree back to `state`: every file as it was, nothing more.
void restore(const InstallationTree& tree, const Snapshot& state, const Snapshot& now) {
  for (const auto& [key, bytes] : now) {
    if (!state.count(key))
      fs::remove(tree.root() / key);
  }
  for (const auto& [key, bytes] : state) {
    const auto found = now.find(key);
    if (found == now.end() || found->second != bytes) {
      std::ofstream out(tree.root() / key, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
  }
}

void install_for_close(const InstallationTree& tree) {
  tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
  std::string index;
  for (int player = 1; player <= player_count; ++player) {
    tree.write_data(record_name(player), crlf_lines(player_lines(player)));
    index += id_of(player) + "\r\n";
  }
  tree.write_data("QUIBOL.IDX", index);
  tree.write_data("QUIBOL.BUL", "last week's bulletin\r\n");
}

// Which signal ends the n-th run: mostly SIGKILL, now and then the signals
// a sysop or the system sends, which the program handles.
int signal_for(int run) {
  if (run % 8 == 3)
    return SIGINT;
  if (run % 8 == 7)
    return SIGTERM;
  return SIGKILL;
}

Tally close_worker(int number, int kills_wanted, Clock::time_point deadline) {
  Tally tally;
  Worker worker(number);
  install_for_close(worker.tree());
  const Snapshot before = close_state(worker.tree());

  // A whole run first: the state after, and how long a run takes.
  const auto start = Clock::now();
  const Ended whole = worker.run("/R", "", {}, 0);
  const auto full_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ++tally.full_runs;
  if (whole.status != 0 || worker.screen() != plain_screen(11, "Done!")) {
    ++tally.unfinished;
    tally.notes.push_back("/R did not end on Done!: " + worker.screen());
  }
  const Snapshot after = close_state(worker.tree());
  restore(worker.tree(), before, after);

  // Half the moments anywhere in the run, half in its last fifth, where it
  // commits and puts the staged files in place. A run that ends before its
  // moment shows the runs have become quicker (the first one paid for a cold
  // cache): the moments are taken from its length from then on, so that the
  // bounded time goes to kills rather than to whole runs.
  std::int64_t run_time = full_time.count();
  for (int run = 0; tally.kills < kills_wanted && Clock::now() < deadline; ++run) {
    std::uniform_int_distribution<std::int64_t> anywhere(0, run_time);
    std::uniform_int_distribution<std::int64_t> near_end(run_time * 4 / 5, run_time);
    const std::int64_t moment =
        run % 2 == 0 ? anywhere(worker.random()) : near_end(worker.random());
    const auto started = Clock::now();
    const Ended ended = worker.run("/R", "", std::chrono::microseconds(moment), signal_for(run));
    if (ended.killed) {
      ++tally.kills;
    } else {
      ++tally.full_runs;
      run_time = std::min<std::int64_t>(
          run_time,
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
    }
    const Ended recovery = worker.run("/B", "", {}, 0);
    if (recovery.status != 0) {
      ++tally.unfinished;
      tally.notes.push_back("the recovery run failed: " + worker.screen());
    }
    const Snapshot now = close_state(worker.tree());
    if (now == before) {
      ++tally.before_states;
    } else if (now == after) {
      ++tally.after_states;
    } else {
      ++tally.third_states;
      tally.notes.push_back("a third state after " + std::to_string(moment) +
                            " us: " + first_difference(after, now));
    }
    restore(worker.tree(), before, now);
  }
  return tally;
}

// --- /U ---------------------------------------------------------------

const std::string& legacy_config_bytes() {
  static const std::string bytes = crlf_lines(legacy_config());
  return bytes;
}

std::string legacy_record(int player) {
  return crlf_lines(legacy_player_lines(player));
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
  const Ended first = worker.run("/U", "N", {}, 0);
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
        worker.run("/U", "N", std::chrono::microseconds(moment(worker.random())), SIGKILL);
    if (ended.killed) {
      ++kills;
      check_upgrade_kill(worker, new_config, tally);
    }
    const Ended rerun = worker.run("/U", "N", {}, 0);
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
            << tally.before_states << " before, " << tally.after_states << " after, "
            << tally.third_states << " third states, " << tally.torn << " torn records, "
            << tally.lost << " lost records, " << tally.torn_configs
            << " torn configuration or index files, " << tally.leftover_temporaries
            << " temporary files left after full runs, " << tally.unfinished
            << " unfinished full runs\n";
  for (std::size_t n = 0; n < tally.notes.size() && n < 10; ++n)
    std::cout << "  " << tally.notes[n].substr(0, 300) << "\n";
  ::testing::Test::RecordProperty(std::string(what) + "_kills", tally.kills);
  ::testing::Test::RecordProperty(std::string(what) + "_torn", tally.torn);
  ::testing::Test::RecordProperty(std::string(what) + "_lost", tally.lost);
}

TEST(CrashTest, AnEndedCloseIsUndoneOrWholeOnceTheNextRunHasLooked) {
  const int kills = setting("QUIBOL_CRASH_KILLS", default_close_kills);
  const auto deadline =
      Clock::now() + std::chrono::seconds(setting("QUIBOL_CRASH_SECONDS", default_close_seconds));
  const int per_worker = (kills + close_workers - 1) / close_workers;
  const Tally close =
      run_workers(close_workers, [&](int n) { return close_worker(n, per_worker, deadline); });
  report("/R", close);
  EXPECT_GE(close.kills, kills);
  EXPECT_EQ(close.third_states, 0);
  EXPECT_EQ(close.unfinished, 0);
  EXPECT_GT(close.before_states, 0);
  EXPECT_GT(close.after_states, 0);
}

TEST(CrashTest, AKilledUpgradeLeavesEveryRecordWhole) {
  const Tally upgrade = run_workers(upgrade_workers, upgrade_worker);
  report("/U", upgrade);
  EXPECT_GE(upgrade.kills, upgrade_workers * upgrade_kills_per_worker);
  EXPECT_EQ(upgrade.torn, 0);
  EXPECT_EQ(upgrade.lost, 0);
  EXPECT_EQ(upgrade.torn_configs, 0);
  EXPECT_EQ(upgrade.leftover_temporaries, 0);
  EXPECT_EQ(upgrade.unfinished, 0);
}

}  // namespace
}  // namespace quibol
