// Failing file operations at each step of /R, /U, /N and /B, injected through
// the file system seam: every run ends on the screen its stage gives, and no
// file is left other than as the step allows: a record is its old content or
// its new one, whole, and no temporary file remains.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/in_process.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/fault_host.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// A record is written as 15 values, each a text and a line end; the
// configuration as 17 lines. Both go through a temporary file first.
constexpr int record_writes = 30;
constexpr int config_writes = 34;

// The path part of a file the close stages, by its number: a close of the
// site holds each leader's record back until another takes the lead, so it
// stages 17 as 1 when 23 takes the lead, 42 as 2, the award of 23, the
// winner, as 3, the bulletin as 4 and the history as 5; a close without a
// winner stages only the bulletin and the history.
std::string staged(int number) {
  return "-" + std::to_string(number) + "$";
}

using Snapshot = std::map<std::string, std::string>;

// A site before and after a run without faults.
struct CleanRun {
  Snapshot before;
  Snapshot after;
  InProcessRun run;
};

const CleanRun& clean_run(Site site) {
  static std::map<Site, CleanRun> runs;
  auto found = runs.find(site);
  if (found == runs.end()) {
    InstallationTree tree;
    build(site, tree);
    CleanRun clean;
    clean.before = tree.files();
    clean.run = run_in_process(tree, run_of(site).switch_text, run_of(site).keys, {});
    clean.after = tree.files();
    found = runs.emplace(site, clean).first;
  }
  return found->second;
}

std::string fault_text(const std::vector<Fault>& faults) {
  std::string text;
  for (const Fault& fault : faults) {
    text += std::string(fault_op_name(fault.op)) + " #" + std::to_string(fault.nth);
    if (!fault.path_part.empty())
      text += " of " + fault.path_part;
    if (fault.lasting)
      text += " and after";
    text += "; ";
  }
  return text;
}

// The screen holds `message` at the start of `row` and nothing else; row 0
// is the empty screen.
bool screen_is(const InProcessRun& run, int row, const std::string& message) {
  for (int r = 1; r <= 25; ++r) {
    if (run.rows[r - 1] != (r == row ? message : ""))
      return false;
  }
  return true;
}

// --- The table ----------------------------------------------------------

enum class State {
  old,    // as before the run (absent if it was absent)
  fresh,  // as after a run without faults
  absent,
  any,    // whatever a failed write left, or nothing
  holds,  // present, holding the text
  bytes,  // exactly the bytes
};

struct FileRule {
  std::string name;
  State state;
  std::string text = {};
};

struct FaultCase {
  const char* what;
  Site site;
  std::vector<Fault> faults;
  int row;  // of the message; 0 for an empty screen
  std::string message;
  State others;  // every file the rules do not name
  std::vector<FileRule> files = {};
  // The run leaves the close for the next one to finish or take away: the
  // files are as the rules say once a clean /B has run after it.
  bool next_run_settles = false;
};

using namespace endings;

std::vector<FaultCase> fault_cases() {
  const std::string winner_17 = crlf_lines(reset_player_lines(17, bulk_time));
  // /U failing while it builds the index: the new configuration and winner
  // status are in place, and no index, never a part of one.
  const std::vector<FileRule> no_index_built = {{"QUIBOL.CFG", State::fresh},
                                                {"WINNER.DAT", State::fresh},
                                                {"QUIBOL.IDX", State::absent},
                                                {"QUIBOL.TMP", State::any}};
  return {
      // /R: configuration, lock and index (stages 7 and 3): nothing changes.
      {"close_config_open",
       Site::period_close,
       {{FaultOp::open, 1, "QUIBOL.CFG"}},
       11,
       no_config,
       State::old},
      {"close_config_read",
       Site::period_close,
       {{FaultOp::read, 1, "QUIBOL.CFG"}},
       11,
       no_config,
       State::old},
      {"close_lock", Site::period_close, {{FaultOp::lock, 1}}, 11, after_setup, State::old},
      {"close_index_open",
       Site::period_close,
       {{FaultOp::open, 1, "QUIBOL.IDX"}},
       11,
       after_setup,
       State::old},
      {"close_lock_file_sync",
       Site::period_close,
       {{FaultOp::batch_sync, 1}},
       11,
       after_setup,
       State::old},
      // /R: a failing disk under the index or a record is no end of the
      // index and no fault of a player: the close changes nothing.
      {"close_index_first_read",
       Site::period_close,
       {{FaultOp::read, 1, "QUIBOL.IDX", false, ErrorKind::device}},
       11,
       after_setup,
       State::old},
      {"close_index_end_read",
       Site::period_close,
       {{FaultOp::read, 2, "QUIBOL.IDX", false, ErrorKind::device}},
       11,
       after_setup,
       State::old},
      {"close_record_read",
       Site::period_close,
       {{FaultOp::read, 1, "/23.DAT", false, ErrorKind::device}},
       11,
       after_setup,
       State::old},
      {"close_record_open_device",
       Site::period_close,
       {{FaultOp::open, 1, "/42.DAT", false, ErrorKind::device}},
       11,
       after_setup,
       State::old},
      {"close_record_not_writable_device",
       Site::period_close,
       {{FaultOp::open, 2, "/42.DAT", false, ErrorKind::device}},
       11,
       after_setup,
       State::old},
      // /R: the loop (stage 4): a record that cannot be read, or whose file
      // cannot be written, is passed over alone.
      {"close_record_open",
       Site::period_close,
       {{FaultOp::open, 1, "/23.DAT"}},
       11,
       "Done!",
       State::fresh,
       {{"23.DAT", State::old},
        {"17.DAT", State::bytes, winner_17},
        {"QUIBOL.BUL", State::holds, "Player 17"},
        {"QUIBOL.HIS", State::holds, ",W,17,Player 17,4,30,27,57,2,1\r\n"}}},
      {"close_record_not_writable",
       Site::period_close,
       {{FaultOp::open, 2, "/42.DAT"}},
       11,
       "Done!",
       State::fresh,
       {{"42.DAT", State::old},
        {"QUIBOL.HIS", State::holds, ",W,23,Player 23,5,30,33,63,2,1\r\n"}}},
      // /R: a staged file that fails abandons the whole close.
      {"close_staged_create",
       Site::period_close,
       {{FaultOp::open, 1, staged(2)}},
       11,
       record_failed(42),
       State::old},
      {"close_staged_write",
       Site::period_close,
       {{FaultOp::write, 1, staged(2)}},
       11,
       record_failed(42),
       State::old},
      {"close_staged_owner",
       Site::period_close,
       {{FaultOp::set_owner, 1, staged(1)}},
       11,
       record_failed(17),
       State::old},
      {"close_staged_in_batch",
       Site::period_close,
       {{FaultOp::batch_add, 1, staged(1)}},
       11,
       record_failed(17),
       State::old},
      {"close_disk_stays_full",
       Site::period_close,
       {{FaultOp::write, 1, {}, true}},
       11,
       record_failed(17),
       State::old},
      {"close_award_staged",
       Site::period_close,
       {{FaultOp::write, 1, staged(3)}},
       11,
       award_failed,
       State::old},
      {"close_bulletin_open",
       Site::period_close,
       {{FaultOp::open, 1, staged(4)}},
       11,
       bulletin_failed,
       State::old},
      {"close_bulletin_write",
       Site::period_close,
       {{FaultOp::write, 1, staged(4)}},
       11,
       bulletin_failed,
       State::old},
      {"close_no_winner_bulletin_open",
       Site::no_winner,
       {{FaultOp::open, 1, staged(1)}},
       11,
       bulletin_failed,
       State::old},
      {"close_no_winner_bulletin_write",
       Site::no_winner,
       {{FaultOp::write, 1, staged(1)}},
       11,
       bulletin_failed,
       State::old},
      // The history goes with the close, or neither does.
      {"close_history_open",
       Site::period_close,
       {{FaultOp::open, 1, staged(5)}},
       11,
       history_failed,
       State::old},
      {"close_history_write",
       Site::period_close,
       {{FaultOp::write, 1, staged(5)}},
       11,
       history_failed,
       State::old},
      {"close_no_winner_history_write",
       Site::no_winner,
       {{FaultOp::write, 1, staged(2)}},
       11,
       history_failed,
       State::old},
      // /R: the commit. Up to the journal's rename nothing has changed.
      {"close_journal_open",
       Site::period_close,
       {{FaultOp::open, 1, "$$$"}},
       11,
       commit_failed,
       State::old},
      {"close_journal_write",
       Site::period_close,
       {{FaultOp::write, 1, "$$$"}},
       11,
       commit_failed,
       State::old},
      {"close_batch_sync",
       Site::period_close,
       {{FaultOp::batch_sync, 2}},
       11,
       commit_failed,
       State::old},
      {"close_journal_rename",
       Site::period_close,
       {{FaultOp::rename, 1, "~QUIBOL.JNL"}},
       11,
       commit_failed,
       State::old},
      // After the journal's rename the close has happened: the next run
      // finishes what a failure left.
      {"close_commit_sync",
       Site::period_close,
       {{FaultOp::batch_sync, 3}},
       11,
       commit_failed,
       State::fresh,
       {{"PLAYERS.LST", State::any}},
       true},
      {"close_staged_rename",
       Site::period_close,
       {{FaultOp::rename, 1, "/23.DAT"}},
       11,
       commit_failed,
       State::fresh,
       {{"PLAYERS.LST", State::any}},
       true},
      {"close_renames_sync",
       Site::period_close,
       {{FaultOp::batch_sync, 4}},
       11,
       commit_failed,
       State::fresh,
       {{"PLAYERS.LST", State::any}},
       true},
      {"close_journal_remove",
       Site::period_close,
       {{FaultOp::remove, 1, "~QUIBOL.JNL"}},
       11,
       commit_failed,
       State::fresh,
       {{"PLAYERS.LST", State::any}},
       true},
      {"close_last_sync",
       Site::period_close,
       {{FaultOp::batch_sync, 5}},
       11,
       commit_failed,
       State::fresh,
       {{"PLAYERS.LST", State::any}},
       true},
      // Any run that reads QUIBOL.CFG (here /B) first finishes a committed
      // close, or takes away one that had not committed. A failure on the
      // way ends the run under its stage; the run after it finishes the job.
      // The lock file the killed run left stays until a run has recovered
      // what it left.
      {"recover_lock", Site::committed_close, {{FaultOp::lock, 1}}, 0, "", State::old},
      {"recover_journal_open",
       Site::committed_close,
       {{FaultOp::open, 1, "~QUIBOL.JNL"}},
       0,
       "",
       State::old},
      {"recover_journal_read",
       Site::committed_close,
       {{FaultOp::read, 1, "~QUIBOL.JNL"}},
       0,
       "",
       State::old},
      // The journal's renames come before the sweep of what else is left in
      // the data directory (the home's own sweep lets a failure pass).
      {"recover_scan",
       Site::committed_close,
       {{FaultOp::list, 1, "QUIBOL"}},
       0,
       "",
       State::fresh,
       {},
       true},
      {"recover_rename",
       Site::committed_close,
       {{FaultOp::rename, 2}},
       0,
       "",
       State::fresh,
       {},
       true},
      {"recover_renames_sync",
       Site::committed_close,
       {{FaultOp::batch_sync, 1}},
       0,
       "",
       State::fresh,
       {},
       true},
      {"recover_journal_remove",
       Site::committed_close,
       {{FaultOp::remove, 1, "~QUIBOL.JNL"}},
       0,
       "",
       State::fresh,
       {},
       true},
      {"recover_last_sync",
       Site::committed_close,
       {{FaultOp::batch_sync, 2}},
       0,
       "",
       State::fresh,
       {},
       true},
      {"discard_remove", Site::staged_close, {{FaultOp::remove, 2}}, 0, "", State::fresh, {}, true},

      // /U, stage 1: reading the configuration, deleting the old index, the
      // rewrite, the listing command and the winner-status file.
      {"upgrade_config_open",
       Site::upgrade,
       {{FaultOp::open, 1, "QUIBOL.CFG"}},
       11,
       config_missing,
       State::old},
      {"upgrade_delete_command",
       Site::upgrade,
       {{FaultOp::run_program, 1}},
       11,
       config_missing,
       State::old},
      {"upgrade_config_rewrite_open",
       Site::upgrade,
       {{FaultOp::open, 2, "QUIBOL.CFG"}},
       11,
       config_missing,
       State::old,
       {{"QUIBOL.IDX", State::absent}}},
      {"upgrade_config_rewrite_write",
       Site::upgrade,
       {{FaultOp::write, 5, "$$$"}},
       11,
       config_missing,
       State::old,
       {{"QUIBOL.IDX", State::absent}}},
      {"upgrade_listing_command",
       Site::upgrade,
       {{FaultOp::run_program, 2}},
       11,
       config_missing,
       State::old,
       {{"QUIBOL.CFG", State::fresh}, {"QUIBOL.IDX", State::absent}}},
      {"upgrade_winner_status_open",
       Site::upgrade,
       {{FaultOp::open, 1, "WINNER.DAT"}},
       11,
       config_missing,
       State::old,
       {{"QUIBOL.CFG", State::fresh}, {"QUIBOL.IDX", State::absent}, {"QUIBOL.TMP", State::any}}},
      // /U, stage 2: the index build and the listing's deletion.
      {"upgrade_listing_open",
       Site::upgrade,
       {{FaultOp::open, 1, "QUIBOL.TMP"}},
       11,
       listing_missing,
       State::old,
       no_index_built},
      {"upgrade_index_open",
       Site::upgrade,
       {{FaultOp::open, 1, "QUIBOL.IDX"}},
       11,
       listing_missing,
       State::old,
       no_index_built},
      // The new index is written beside its place: a failure leaves none.
      {"upgrade_index_write",
       Site::upgrade,
       {{FaultOp::write, config_writes + 1, "$$$"}},
       11,
       listing_missing,
       State::old,
       no_index_built},
      {"upgrade_index_sync",
       Site::upgrade,
       {{FaultOp::sync, 2}},
       11,
       listing_missing,
       State::old,
       no_index_built},
      {"upgrade_index_rename",
       Site::upgrade,
       {{FaultOp::rename, 1, "QUIBOL.IDX"}},
       11,
       listing_missing,
       State::old,
       no_index_built},
      {"upgrade_listing_delete",
       Site::upgrade,
       {{FaultOp::remove, 1, "QUIBOL.TMP"}},
       11,
       listing_missing,
       State::old,
       {{"QUIBOL.CFG", State::fresh},
        {"WINNER.DAT", State::fresh},
        {"QUIBOL.IDX", State::fresh},
        {"QUIBOL.TMP", State::any}}},
      {"upgrade_new_index_open",
       Site::upgrade,
       {{FaultOp::open, 2, "QUIBOL.IDX"}},
       11,
       listing_missing,
       State::old,
       {{"QUIBOL.CFG", State::fresh}, {"WINNER.DAT", State::fresh}, {"QUIBOL.IDX", State::fresh}}},
      // /U, stage 5: only the failing record stays in the old layout.
      {"upgrade_record_open",
       Site::upgrade,
       {{FaultOp::open, 1, "/23.DAT"}},
       1,
       "Done!",
       State::fresh,
       {{"23.DAT", State::old}}},
      {"upgrade_replacement_open",
       Site::upgrade,
       {{FaultOp::open, 4, "$$$"}},
       1,
       "Done!",
       State::fresh,
       {{"23.DAT", State::old}}},
      // A failure of the system ends the conversion; every record stays whole.
      {"upgrade_replacement_write",
       Site::upgrade,
       {{FaultOp::write, config_writes + record_writes + 9, "$$$"}},
       11,
       convert_failed(23),
       State::fresh,
       {{"23.DAT", State::old}, {"42.DAT", State::old}}},
      {"upgrade_replacement_sync",
       Site::upgrade,
       {{FaultOp::sync, 4}},
       11,
       convert_failed(23),
       State::fresh,
       {{"23.DAT", State::old}, {"42.DAT", State::old}}},
      {"upgrade_record_rename",
       Site::upgrade,
       {{FaultOp::rename, 1, "/23.DAT"}},
       1,
       "Done!",
       State::fresh,
       {{"23.DAT", State::old}}},

      // /N: the directory creation passes over silently; the files end with
      // a message naming the one that could not be written.
      {"install_directory",
       Site::install,
       {{FaultOp::make_directory, 1}},
       11,
       status_unwritten,
       State::old,
       {{"QUIBOL.CFG", State::fresh}}},
      {"install_config_open",
       Site::install,
       {{FaultOp::open, 1, "$$$"}},
       11,
       config_unwritten,
       State::old},
      {"install_config_write",
       Site::install,
       {{FaultOp::write, 4, "$$$"}},
       11,
       config_unwritten,
       State::old},
      {"install_status_open",
       Site::install,
       {{FaultOp::open, 1, "WINNER.DAT"}},
       11,
       status_unwritten,
       State::old,
       {{"QUIBOL.CFG", State::fresh}}},
      {"install_status_write",
       Site::install,
       {{FaultOp::write, 2, "WINNER.DAT"}},
       11,
       status_unwritten,
       State::old,
       {{"QUIBOL.CFG", State::fresh}, {"WINNER.DAT", State::any}}},

      // /B, stage 0: an empty screen; no record changes.
      {"list_config_open",
       Site::players_list,
       {{FaultOp::open, 1, "QUIBOL.CFG"}},
       0,
       "",
       State::old},
      {"list_index_open",
       Site::players_list,
       {{FaultOp::open, 1, "QUIBOL.IDX"}},
       0,
       "",
       State::old},
      {"list_output_open",
       Site::players_list,
       {{FaultOp::open, 1, "PLAYERS.LST"}},
       0,
       "",
       State::old},
      {"list_record_open",
       Site::players_list,
       {{FaultOp::open, 1, "/23.DAT"}},
       0,
       "",
       State::old,
       {{"PLAYERS.LST", State::holds, "Player 17"}}},
      {"list_output_write",
       Site::players_list,
       {{FaultOp::write, 20, "PLAYERS.LST"}},
       0,
       "",
       State::old,
       {{"PLAYERS.LST", State::any}}},
  };
}

// What the file should hold; false for a file that should be absent.
class Expectation {
 public:
  Expectation(const FaultCase& c, const CleanRun& clean) : case_(c), clean_(clean) {}

  void check(const Snapshot& actual) const {
    std::set<std::string> keys;
    for (const auto* snapshot : {&clean_.before, &clean_.after, &actual}) {
      for (const auto& [key, bytes] : *snapshot)
        keys.insert(key);
    }
    for (const FileRule& rule : case_.files)
      keys.insert(key_of(rule.name));
    for (const std::string& key : keys)
      check_file(key, actual);
  }

 private:
  const FileRule* rule_for(const std::string& key) const {
    for (const FileRule& rule : case_.files) {
      if (key_of(rule.name) == key)
        return &rule;
    }
    return nullptr;
  }

  static const std::string* in(const Snapshot& snapshot, const std::string& key) {
    const auto found = snapshot.find(key);
    return found == snapshot.end() ? nullptr : &found->second;
  }

  void check_file(const std::string& key, const Snapshot& actual) const {
    const FileRule* rule = rule_for(key);
    const State state = rule ? rule->state : case_.others;
    const std::string* bytes = in(actual, key);
    switch (state) {
      case State::old:
      case State::fresh: {
        const std::string* expected = in(state == State::old ? clean_.before : clean_.after, key);
        if (!expected) {
          EXPECT_EQ(bytes, nullptr) << key << " should not be there";
        } else {
          ASSERT_NE(bytes, nullptr) << key << " is missing";
          EXPECT_EQ(*bytes, *expected)
              << key << " is not its " << (state == State::old ? "old" : "new") << " content";
        }
        break;
      }
      case State::absent:
        EXPECT_EQ(bytes, nullptr) << key << " should not be there";
        break;
      case State::any:
        break;
      case State::holds:
        ASSERT_NE(bytes, nullptr) << key << " is missing";
        EXPECT_NE(bytes->find(rule->text), std::string::npos) << key << " lacks " << rule->text;
        break;
      case State::bytes:
        ASSERT_NE(bytes, nullptr) << key << " is missing";
        EXPECT_EQ(*bytes, rule->text) << key;
        break;
    }
  }

  const FaultCase& case_;
  const CleanRun& clean_;
};

class FaultTable : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTable, EndsOnItsScreenWithNothingLost) {
  const FaultCase& c = GetParam();
  const CleanRun& clean = clean_run(c.site);
  InstallationTree tree;
  build(c.site, tree);
  const InProcessRun run =
      run_in_process(tree, run_of(c.site).switch_text, run_of(c.site).keys, c.faults);
  SCOPED_TRACE(fault_text(c.faults));
  EXPECT_FALSE(run.runaway) << "the run never ended";
  EXPECT_EQ(run.status, status_of_ending(c.row, c.message)) << run.report;
  if (run.status != 0) {
    EXPECT_NE(run.report, "") << "a failure ended the run without a word";
  }
  EXPECT_TRUE(run.files_closed);
  EXPECT_NE(run.journal.find("FAILED"), std::string::npos) << "the fault never struck\n"
                                                           << run.journal;
  EXPECT_TRUE(screen_is(run, c.row, c.message)) << screen_text(run) << run.journal;
  if (c.next_run_settles) {
    const InProcessRun next = run_in_process(tree, "/B", "", {});
    EXPECT_TRUE(screen_is(next, 12, list_written)) << screen_text(next);
  }
  Expectation(c, clean).check(tree.files());
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultTable, ::testing::ValuesIn(fault_cases()),
                         case_table::test_name);

// --- Every call in turn ---------------------------------------------------

// The screens an operation may end on, whatever failed.
std::vector<std::pair<int, std::string>> endings(Site site) {
  switch (site) {
    case Site::period_close:
    case Site::no_winner: {
      std::vector<std::pair<int, std::string>> ends = {
          {11, "Done!"},         {1, "Done!"},         {11, no_config},    {11, after_setup},
          {11, bulletin_failed}, {11, history_failed}, {11, commit_failed}};
      // Whoever is passed over, any player may end up the winner.
      for (int seed : player_seeds) {
        ends.push_back({11, award_failed_for(seed)});
        ends.push_back({11, record_failed(seed)});
      }
      return ends;
    }
    case Site::upgrade: {
      std::vector<std::pair<int, std::string>> ends = {
          {1, "Done!"}, {11, config_missing}, {11, listing_missing}, {11, index_unread}};
      for (int seed : player_seeds)
        ends.push_back({11, convert_failed(seed)});
      return ends;
    }
    case Site::install:
      return {{12, "Done!"}, {11, config_unwritten}, {11, status_unwritten}};
    case Site::players_list:
    case Site::committed_close:
    case Site::staged_close:
      return {{12, list_written}, {0, ""}};
  }
  return {};
}

// The sites whose runs may leave a close for the next run to recover.
bool closes(Site site) {
  return site == Site::period_close || site == Site::no_winner || site == Site::committed_close ||
         site == Site::staged_close;
}

// The contents a record may be left with: its old one, or one that the
// operation writes for it.
std::vector<std::string> allowed_records(Site site, int seed, const CleanRun& clean) {
  const std::string old_bytes = clean.before.at(key_of(record_name(seed)));
  switch (site) {
    case Site::period_close:
      return {old_bytes, crlf_lines(reset_player_lines(seed)),
              crlf_lines(reset_player_lines(seed, bulk_time))};
    case Site::upgrade:
    case Site::committed_close:
      return {old_bytes, clean.after.at(key_of(record_name(seed)))};
    default:
      return {old_bytes};
  }
}

Snapshot without_players_list(Snapshot snapshot) {
  snapshot.erase(key_of("PLAYERS.LST"));
  return snapshot;
}

using SweepParam = std::tuple<Site, FaultOp>;

class EveryCall : public ::testing::TestWithParam<SweepParam> {};

TEST_P(EveryCall, FailingEachCallInTurnLosesNothing) {
  const auto [site, op] = GetParam();
  const CleanRun& clean = clean_run(site);
  int calls = 0;
  {
    InstallationTree tree;
    build(site, tree);
    calls = count_calls(tree, run_of(site).switch_text, run_of(site).keys, op);
  }
  // Each call fails as it usually does (a denied open, a full disk), and as a
  // failing disk: a failure that is no player's own must never pass a player
  // over in a close that then ends as done.
  std::vector<std::optional<ErrorKind>> kinds = {std::nullopt};
  if (op != FaultOp::write)
    kinds.push_back(ErrorKind::device);
  for (const std::optional<ErrorKind> kind : kinds) {
    for (bool lasting : {false, true}) {
      for (int nth = 1; nth <= calls; ++nth) {
        const Fault fault{op, nth, {}, lasting, kind};
        SCOPED_TRACE(fault_text({fault}));
        InstallationTree tree;
        build(site, tree);
        const InProcessRun run =
            run_in_process(tree, run_of(site).switch_text, run_of(site).keys, {fault});
        EXPECT_FALSE(run.runaway) << "the run never ended";
        EXPECT_TRUE(run.files_closed);
        const auto ends = endings(site);
        const auto ending = std::find_if(ends.begin(), ends.end(), [&](const auto& end) {
          return screen_is(run, end.first, end.second);
        });
        ASSERT_NE(ending, ends.end()) << screen_text(run) << run.journal;
        EXPECT_EQ(run.status, status_of_ending(ending->first, ending->second)) << run.report;
        const bool done = screen_is(run, 11, "Done!") || screen_is(run, 1, "Done!") ||
                          screen_is(run, 12, list_written);
        if (closes(site)) {
          // Whatever the failure left of a close, the next run recovers.
          const InProcessRun next = run_in_process(tree, "/B", "", {});
          EXPECT_TRUE(screen_is(next, 12, list_written)) << screen_text(next);
        }

        const Snapshot actual = tree.files();
        for (const auto& [key, bytes] : actual) {
          const std::string name = std::filesystem::path(key).filename().string();
          EXPECT_FALSE(is_leftover_name(name)) << key << " was left behind";
        }
        if (site != Site::install && site != Site::no_winner) {
          for (int seed : player_seeds) {
            const auto allowed = allowed_records(site, seed, clean);
            const auto found = actual.find(key_of(record_name(seed)));
            ASSERT_NE(found, actual.end()) << record_name(seed) << " is lost";
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), found->second), allowed.end())
                << record_name(seed) << " is torn:\n"
                << found->second;
          }
        }
        // A close that failed happened whole or not at all; one that finished
        // may have passed players over for their own faults, each record its
        // old or its new self, but never for a failing disk.
        const bool disk_failed = kind == ErrorKind::device;
        if (closes(site) && (!done || site == Site::committed_close)) {
          const Snapshot now = without_players_list(actual);
          EXPECT_TRUE(now == without_players_list(clean.before) ||
                      now == without_players_list(clean.after))
              << "a close that is neither undone nor whole";
        } else if (done && disk_failed && (site == Site::period_close || site == Site::no_winner)) {
          EXPECT_EQ(without_players_list(actual), without_players_list(clean.after))
              << "a close that ended as done over a failing disk is not the whole close";
        }
        // The configuration is its old content or its new one, never a part.
        const auto config = actual.find("home/QUIBOL.CFG");
        const auto old_config = clean.before.find("home/QUIBOL.CFG");
        const auto new_config = clean.after.find("home/QUIBOL.CFG");
        if (config == actual.end()) {
          EXPECT_EQ(old_config, clean.before.end()) << "QUIBOL.CFG is lost";
        } else {
          EXPECT_TRUE((old_config != clean.before.end() && config->second == old_config->second) ||
                      (new_config != clean.after.end() && config->second == new_config->second))
              << "QUIBOL.CFG is torn:\n"
              << config->second;
        }
        if (HasFailure())
          return;
      }
    }
  }
}

std::string sweep_name(const ::testing::TestParamInfo<SweepParam>& info) {
  static const char* const sites[] = {"close", "close_no_winner", "upgrade",     "install",
                                      "list",  "committed_close", "staged_close"};
  return std::string(sites[static_cast<int>(std::get<0>(info.param))]) + "_" +
         fault_op_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EveryCall,
    ::testing::Combine(::testing::Values(Site::period_close, Site::no_winner, Site::upgrade,
                                         Site::install, Site::players_list, Site::committed_close,
                                         Site::staged_close),
                       ::testing::Values(FaultOp::open, FaultOp::read, FaultOp::write,
                                         FaultOp::sync, FaultOp::truncate, FaultOp::size,
                                         FaultOp::seek, FaultOp::owner, FaultOp::set_owner,
                                         FaultOp::status, FaultOp::list, FaultOp::rename,
                                         FaultOp::remove, FaultOp::make_directory,
                                         FaultOp::batch_add, FaultOp::batch_sync, FaultOp::lock,
                                         FaultOp::free_bytes, FaultOp::run_program)),
    sweep_name);

// An id without a record makes the look-up read the data directory; a
// directory that cannot be read is no directory without the record.
TEST(FaultTableStaleId, ADirectoryThatCannotBeReadAbandonsTheClose) {
  InstallationTree tree;
  build(Site::period_close, tree);
  tree.write_data("QUIBOL.IDX", "17\r\n99\r\n23\r\n42\r\n");
  const Snapshot before = tree.files();
  const InProcessRun run =
      run_in_process(tree, "/R", "", {{FaultOp::list, 1, "QUIBOL", false, ErrorKind::device}});
  EXPECT_TRUE(screen_is(run, 11, after_setup)) << screen_text(run) << run.journal;
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.report.find("WILDCAT/QUIBOL"), std::string::npos) << run.report;
  EXPECT_EQ(tree.files(), before);
}

TEST(FaultTableSites, CleanRunsEndOnTheirDoneScreens) {
  EXPECT_TRUE(screen_is(clean_run(Site::period_close).run, 11, "Done!"));
  EXPECT_TRUE(screen_is(clean_run(Site::no_winner).run, 1, "Done!"));
  EXPECT_TRUE(screen_is(clean_run(Site::upgrade).run, 1, "Done!"));
  EXPECT_TRUE(screen_is(clean_run(Site::install).run, 12, "Done!"));
  EXPECT_TRUE(screen_is(clean_run(Site::players_list).run, 12, list_written));
  EXPECT_TRUE(screen_is(clean_run(Site::committed_close).run, 12, list_written));
  EXPECT_TRUE(screen_is(clean_run(Site::staged_close).run, 12, list_written));
  // A committed close is finished as it was staged, one that had not
  // committed is taken away, and either way nothing of it is left.
  Snapshot finished = clean_run(Site::period_close).after;
  finished[key_of("QUIBOL.BUL")] = staged_bulletin;
  // The interrupted close staged no history of its own.
  finished.erase(key_of("QUIBOL.HIS"));
  EXPECT_EQ(without_players_list(clean_run(Site::committed_close).after), finished);
  EXPECT_EQ(without_players_list(clean_run(Site::staged_close).after),
            clean_run(Site::period_close).before);
  // The fixtures are what the table assumes: 23 wins, and every record changes.
  const CleanRun& close = clean_run(Site::period_close);
  EXPECT_EQ(close.after.at(key_of("23.DAT")), crlf_lines(reset_player_lines(23, bulk_time)));
  for (int seed : {17, 42})
    EXPECT_EQ(close.after.at(key_of(record_name(seed))), crlf_lines(reset_player_lines(seed)));
  EXPECT_GT(score_of_seed(23), score_of_seed(17));
  EXPECT_GT(score_of_seed(17), score_of_seed(42));
}

}  // namespace
}  // namespace quibol
