#include "ops/period_close.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "config/config.h"
#include "ops/bulletin.h"
#include "ops/close_transaction.h"
#include "ops/history.h"
#include "ops/scoring.h"
#include "players/player_index.h"
#include "players/record.h"

namespace quibol {

namespace {

// How a period close ends. A failure shows its message at row 11:
//   QUIBOL.CFG cannot be read          "*ERROR* No QUIBOL.CFG or you need to use the /U option!"
//   the data directory, the index, or  "Unknown Error after Setup!"
//     a failure of the system
//   a record cannot be staged          "*ERROR* Could not write <the record>!"
//   the winner cannot take the award   "*ERROR* Could not add the bulk time to <the record>!"
//   the bulletin cannot be staged      "*ERROR* Could not write <data directory>QUIBOL.BUL!"
//   the history cannot be staged       "*ERROR* Could not write <data directory>QUIBOL.HIS!"
//   the commit fails                   "*ERROR* Could not write <data directory>!"
// A close that went through shows "Done!", at row 11 with a winner and at
// row 1 without one.
constexpr int message_row = 11;
constexpr const char* no_config = "*ERROR* No QUIBOL.CFG or you need to use the /U option!";
constexpr const char* after_setup = "Unknown Error after Setup!";

Text could_not_write(const DosPath& path) {
  return "*ERROR* Could not write " + path.text() + "!";
}

Text could_not_award(const DosPath& path) {
  return "*ERROR* Could not add the bulk time to " + path.text() + "!";
}

Ending done(bool winner) {
  return Ending::done(winner ? message_row : 1, "Done!");
}

constexpr int spinner_row = 11;
constexpr int spinner_column = 10;

void spin(Console& console, const char* mark) {
  console.show_mark(spinner_row, spinner_column, mark);
}

void show_working(Console& console) {
  console.clear_screen();
  console.set_colour(11, 0);
  console.move_cursor(spinner_row, 1);
  console.print_text("Working! ");
  console.set_colour(14, 0);
  spin(console, "|");
}

// The period is over for this record: its statistics start again from 0.
void reset_period(std::vector<Text>& values) {
  const Text zero(1, '0');
  std::fill(values.begin() + field::times_played, values.begin() + field::six_matches + 1, zero);
  values[field::reserved] = zero;
}

// The leader's record, held back: it takes its reset only once another
// player takes the lead, and the winner's takes the award instead, so that
// the winner's record is read once and written once.
struct HeldRecord {
  StagedFile file;
  std::vector<Text> values;
  DosPath path;  // as the sysop sees it
};

class PeriodClose {
 public:
  explicit PeriodClose(Services& run) : run_(run) {}

  Ending run() {
    if (const auto failed = failure_of([&] { config_ = read_config(run_.files, 6); }))
      return Ending::failed(message_row, no_config, *failed);
    if (const auto failed = failure_of([&] { set_up(); }))
      return Ending::failed(message_row, after_setup, *failed);
    // A close that had committed is this run's close: a second one now would
    // find every player at 0 and replace its bulletin.
    if (data_->interrupted() == InterruptedClose::finished)
      return done(data_->finished_with_winner());
    show_working(run_.console);
    if (const auto failed = failure_of([&] { open_close(); }))
      return Ending::failed(message_row, after_setup, *failed);
    if (std::optional<Ending> ended = close_players())
      return abandoned(*ended);
    index_.reset();
    const bool winner = race_.has_winner();
    if (std::optional<Ending> ended = winner ? award_winner() : std::nullopt)
      return abandoned(*ended);
    if (std::optional<Ending> ended = write_bulletin(winner))
      return abandoned(*ended);
    if (std::optional<Ending> ended = write_history())
      return abandoned(*ended);
    if (const auto failed = failure_of([&] { close_->commit(winner); }))
      return abandoned(Ending::failed(message_row, could_not_write(data()), *failed));
    return done(winner);
  }

 private:
  const DosPath& data() const { return board_->data_directory(); }
  // The record's path as the sysop sees it: as the index names it.
  DosPath record_path(const Text& id) const { return data() + record_file_name(id); }

  void set_up() {
    board_.emplace(run_.files, DosPath(config_.data_directory));
    data_.emplace(open_data_directory(run_, *board_));
  }

  void open_close() {
    index_.emplace(open_index(run_.files, *board_));
    close_.emplace(run_.fs, run_.files, *data_, *board_);
  }

  // Nothing of the close is kept: the staged files go.
  Ending abandoned(Ending ending) {
    held_.reset();
    if (close_)
      close_->abandon();
    return ending;
  }

  std::optional<Ending> close_players();
  // What failed of a player's close: his record (read, scored, or refused
  // for writing), or the staging of a record, which is his own or the one
  // of the leader before him.
  struct PlayerFailure {
    bool staging = false;
    bool scored = false;
    DosPath staged;
    Error error{ErrorKind::device};
  };
  std::optional<PlayerFailure> close_player(const IndexLine& line);
  void stage_reset(StagedFile file, std::vector<Text> values);
  std::optional<Ending> award_winner();
  std::optional<Ending> write_bulletin(bool winner);
  std::optional<Ending> write_history();

  Services& run_;
  Config config_;
  std::optional<BoardPaths> board_;
  std::optional<DataDirectory> data_;
  std::optional<IndexReader> index_;
  std::optional<CloseTransaction> close_;
  LeaderRace race_;
  std::optional<HeldRecord> held_;
  // What the history remembers of the close.
  ClosedPeriod closed_;
  // Why the leader's record cannot be written, where it cannot.
  struct LeaderRefusal {
    Error error;
    DosPath path;
  };
  std::optional<LeaderRefusal> unwritable_leader_;
};

// Scores and resets every player of the index.
std::optional<Ending> PeriodClose::close_players() {
  for (;;) {
    std::optional<IndexLine> line;
    if (const auto failed = failure_of([&] { line = index_->next_player_id(); }))
      return Ending::failed(message_row, after_setup, *failed);
    if (!line)
      return std::nullopt;
    if (!line->refusal.empty()) {
      run_.report.refused_line(line->number, line->id, line->refusal);
      ++closed_.passed_over;
      continue;
    }
    const std::optional<PlayerFailure> failed = close_player(*line);
    if (!failed) {
      ++closed_.scored;
      continue;
    }
    // A record that could not be staged: the close would no longer be whole.
    if (failed->staging)
      return Ending::failed(message_row, could_not_write(failed->staged), failed->error);
    // Only this player is passed over, his record unchanged; a failure of
    // the system is another matter: the close would be one of a part of the
    // board.
    if (!passes_over(failed->error))
      return Ending::failed(message_row, after_setup, failed->error);
    run_.report.passed_over(line->id, failed->error, failed->scored, run_.files.paths());
    ++closed_.passed_over;
  }
}

std::optional<PeriodClose::PlayerFailure> PeriodClose::close_player(const IndexLine& line) {
  Console& console = run_.console;
  PlayerFailure failure;
  bool leads = false;
  const auto failed = failure_of([&] {
    const NamedPath path = board_->record(line.id);
    std::vector<Text> values = read_record(run_.files, path, [&] { spin(console, "/"); });
    leads = race_.enter(line.id, score_of(values), values);
    if (leads)
      unwritable_leader_.reset();
    failure.scored = true;
    spin(console, "-");
    // The leader before him takes his reset now.
    if (leads && held_) {
      HeldRecord previous = std::move(*held_);
      held_.reset();
      failure.staging = true;
      failure.staged = previous.path;
      stage_reset(std::move(previous.file), std::move(previous.values));
      failure.staging = false;
    }
    StagedFile file = close_->stage(path);
    spin(console, "\\");
    reset_period(values);
    failure.staging = true;
    failure.staged = record_path(line.id);
    if (leads)
      held_.emplace(HeldRecord{std::move(file), std::move(values), record_path(line.id)});
    else
      stage_reset(std::move(file), std::move(values));
    spin(console, "|");
  });
  if (!failed)
    return std::nullopt;
  failure.error = *failed;
  // A leader whose record refuses to be written cannot take the award
  // either: the close will end on it, if nobody takes the lead from him.
  if (leads && !failure.staging)
    unwritable_leader_ = LeaderRefusal{*failed, record_path(line.id)};
  return failure;
}

void PeriodClose::stage_reset(StagedFile file, std::vector<Text> values) {
  write_record(file, values);
  file.finish();
}

// Adds the bulk time to the winner's Banked Time, held since he took the
// lead.
std::optional<Ending> PeriodClose::award_winner() {
  if (unwritable_leader_) {
    return Ending::failed(message_row, could_not_award(unwritable_leader_->path),
                          unwritable_leader_->error);
  }
  HeldRecord& winner = *held_;
  const auto failed = failure_of([&] {
    std::vector<Text>& values = winner.values;
    const Text banked_before = values[field::banked_time];
    values[field::banked_time] = new_banked_time(banked_before, config_.bulk_time);
    write_record(winner.file, values);
    winner.file.finish();
    closed_.winner =
        ClosedPeriod::Winner{race_.leader().id, values[field::name], race_.leader().score_text,
                             banked_before, values[field::banked_time]};
    closed_.bulk_minutes = whole_number_text(to_int16(number_value(config_.bulk_time)));
  });
  if (failed)
    return Ending::failed(message_row, could_not_award(winner.path), *failed);
  return std::nullopt;
}

std::optional<Ending> PeriodClose::write_bulletin(bool winner) {
  const DosPath path = data() + bulletin_file_name;
  const auto failed = failure_of([&] {
    StagedFile bulletin = close_->stage(board_->bulletin());
    if (winner) {
      const Leader& leader = race_.leader();
      write_winner_bulletin(bulletin,
                            {config_.period, date_text(run_.clock.today()), config_.bulk_time,
                             held_->values[field::name], leader.score_text, leader.statistics});
    } else {
      write_no_winner_bulletin(bulletin, config_.bulk_time);
    }
    bulletin.finish();
  });
  if (!failed)
    return std::nullopt;
  // A line of the bulletin too long for a text fails in the writer, which
  // knows no file: the failure is QUIBOL.BUL's all the same.
  Error named = *failed;
  if (named.dos_path().empty())
    named.doing("write", board_->bulletin().host).named(path);
  return Ending::failed(message_row, could_not_write(path), named);
}

std::optional<Ending> PeriodClose::write_history() {
  closed_.when = run_.clock.local_time(run_.clock.now());
  closed_.period = config_.period;
  const NamedPath history = board_->history();
  if (const auto failed = failure_of([&] { stage_history(*close_, history, closed_); }))
    return Ending::failed(message_row, could_not_write(history.dos), *failed);
  return std::nullopt;
}

}  // namespace

Ending run_period_close(Services& run) {
  return PeriodClose(run).run();
}

}  // namespace quibol
