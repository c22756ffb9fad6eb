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
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/close_check.h"
#include "faults/sites.h"
#include "support/posix/background_run.h"
#include "support/posix/memory_directory.h"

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

// Fast and roomy: the page cache is all a killed process leaves behind.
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
  Worker() : tree_(scratch_directory()) { output_ = tree_.root() / "screen.txt"; }

  InstallationTree& tree() { return tree_; }

  // Starts quibol with the switch, the keys on a pipe and the final screen
  // going to screen.txt; sends it the signal after `delay` unless it has
  // ended by then (signal 0: runs it to its end).
  Ended run(const char* switch_text, const std::string& keys, std::chrono::microseconds delay,
            int signal_number) {
    BackgroundRun run({QUIBOL_BINARY, switch_text}, tree_.home().string(),
                      tree_.environment(QUIBOL_CMD_BINARY), keys, output_);
    if (signal_number != 0 && !run.ends_within(delay))
      run.signal(signal_number);
    Ended ended;
    ended.status = run.wait();
    // SIGINT and SIGTERM end it with 128 plus the signal, after its handler.
    ended.killed = signal_number != 0 && ended.status == 128 + signal_number;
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
  fs::path output_;
};

// --- /R ---------------------------------------------------------------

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
  Worker worker;
  build_close_board(worker.tree(), player_count);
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
  const CloseStates states{before, close_state(worker.tree())};
  restore(worker.tree(), before, states.after);

  // Half the moments anywhere in the run, half in its last fifth; a run
  // that ends before its moment lets the bounded time go to kills rather
  // than to whole runs from then on.
  RunMoments moments(full_time, random_seed() + static_cast<std::uint32_t>(number));
  for (int run = 0; tally.kills < kills_wanted && Clock::now() < deadline; ++run) {
    const std::chrono::microseconds moment = moments.of_run(run);
    const auto started = Clock::now();
    const Ended ended = worker.run("/R", "", moment, signal_for(run));
    if (ended.killed) {
      ++tally.kills;
    } else {
      ++tally.full_runs;
      moments.ended_after(
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));
    }
    const Ended recovery = worker.run("/B", "", {}, 0);
    if (recovery.status != 0) {
      ++tally.unfinished;
      tally.notes.push_back("the recovery run failed: " + worker.screen());
    }
    const Snapshot now = close_state(worker.tree());
    switch (states.judge(now)) {
      case Settled::before:
        ++tally.before_states;
        break;
      case Settled::after:
        ++tally.after_states;
        break;
      case Settled::third:
        ++tally.third_states;
        tally.notes.push_back("a third state after " + std::to_string(moment.count()) +
                              " us: " + first_difference(states.after, now));
        break;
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
  Worker worker;
  install_for_upgrade(worker.tree());

  const auto start = Clock::now();
  const Ended first = worker.run("/U", "N", {}, 0);
  const auto full_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ++tally.full_runs;
  check_upgrade_finished(worker, first, tally);
  const std::string new_config = read_file(worker.tree().home() / "QUIBOL.CFG");
  restore_upgrade(worker);

  RunMoments moments(full_time, random_seed() + 100 + static_cast<std::uint32_t>(number));
  int kills = 0;
  while (kills < upgrade_kills_per_worker) {
    const Ended ended = worker.run("/U", "N", moments.anywhere(), SIGKILL);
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
