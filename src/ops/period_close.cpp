#include "ops/period_close.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "config/config.h"
#include "ops/bulletin.h"
#include "ops/close_transaction.h"
#include "ops/scoring.h"
#include "players/player_index.h"
#include "players/record.h"
#include "run/endings.h"

namespace quibol {

namespace {

// File 1 holds the index during the loop, then the winner's record, or the
// no-winner bulletin; file 2 holds one player record at a time in the loop,
// then the winner bulletin.
constexpr int record_file = 2;
constexpr int winner_record_file = 1;
constexpr int winner_bulletin_file = 2;
constexpr int no_winner_bulletin_file = 1;

constexpr int spinner_row = 11;
constexpr int spinner_column = 10;

void spin(Console& console, const char* mark) {
  console.show_mark(spinner_row, spinner_column, mark);
}

// The period is over for this record: its statistics start again from 0.
void reset_period(std::vector<Text>& values) {
  const Text zero(1, '0');
  std::fill(values.begin() + field::times_played, values.begin() + field::six_matches + 1, zero);
  values[field::reserved] = zero;
}

// `scored` tells, if the player fails, whether that was before or after the
// score counted.
void close_player(Program& program, const Text& path, const Text& id, LeaderRace& race,
                  bool& scored) {
  Console& console = program.console;
  std::vector<Text> values =
      read_record(program.files, record_file, path, [&] { spin(console, "/"); });
  race.enter(id, score_of(values), values);
  scored = true;
  spin(console, "-");
  reset_period(values);
  write_record(program.files, record_file, path, values, [&] { spin(console, "\\"); });
  spin(console, "|");
}

// Nothing of the close is kept: the staged files go, and the program ends
// with the message.
[[noreturn]] void abandon_close(Program& program, CloseTransaction& close, const Text& message,
                                const Error& error) {
  close.abandon();
  fail_with_message(program, message, error);
}

// A failure of the system while the board is read is no player's to be
// passed over for: the close would be a close of part of the board.
[[noreturn]] void abandon_unread_close(Program& program, CloseTransaction& close,
                                       const Error& error) {
  abandon_close(program, close, stage_message(Stage::close_setup), error);
}

// Scores and resets every player of the index; returns the first player
// with the highest score above 0.
Leader close_players(Program& program, CloseTransaction& close, IndexReader& index,
                     const Text& data_directory) {
  LeaderRace race;
  for (;;) {
    std::optional<IndexLine> line;
    try {
      line = index.next();
    } catch (const Error& error) {
      abandon_unread_close(program, close, error);
    } catch (const std::bad_alloc&) {
      abandon_unread_close(program, close, memory_failure());
    }
    if (!line)
      break;
    if (!line->refusal.empty()) {
      program.report.refused_line(line->number, line->id, line->refusal);
      continue;
    }
    Text path;
    bool scored = false;
    try {
      path = record_path(data_directory, line->id);
      close_player(program, path, line->id, race, scored);
    } catch (const Error& error) {
      // Only this player is passed over: its record is let go, unchanged,
      // so that the next one can be opened. A record that could not be
      // staged, or a failure of the system, is another matter: the close
      // would no longer be whole.
      program.files.abandon_file(record_file);
      if (close.has_failed())
        abandon_close(program, close, "*ERROR* Could not write " + path + "!", error);
      if (!passes_over(error))
        abandon_unread_close(program, close, error);
      program.report.passed_over(line->id, error, scored, program.files.paths());
      resume_here(program, error, ResumePoint::period_close_loop);
    } catch (const std::bad_alloc&) {
      abandon_unread_close(program, close, memory_failure());
    }
  }
  return race.leader();
}

// Adds the bulk time to the winner's Banked Time; returns the winner's name.
// The record as the loop left it holds the same name, alias, Banked Time and
// Bytes Banked as the one on the disk, which the close has not touched yet.
Text award_winner(Program& program, CloseTransaction& close, const Config& config,
                  const Leader& leader) {
  const Text path = record_path(config.data_directory, leader.id);
  try {
    std::vector<Text> values = read_record(program.files, winner_record_file, path);
    values[field::banked_time] = new_banked_time(values[field::banked_time], config.bulk_time);
    reset_period(values);
    write_record(program.files, winner_record_file, path, values);
    return values[field::name];
  } catch (const Error& error) {
    program.files.abandon_file(winner_record_file);
    abandon_close(program, close, "*ERROR* Could not add the bulk time to " + path + "!", error);
  }
}

// Opens QUIBOL.BUL for output as `file_number`, has `write` fill it and
// closes it; a failure abandons the close with its own message.
template <typename Writer>
void write_bulletin(Program& program, CloseTransaction& close, const Text& data_directory,
                    int file_number, Writer write) {
  const Text path = join(data_directory, bulletin_file_name);
  try {
    program.files.open_file(file_number, path, FileMode::output);
    write();
    program.files.close_file(file_number);
  } catch (const Error& error) {
    program.files.abandon_file(file_number);
    abandon_close(program, close, "*ERROR* Could not write " + path + "!", error);
  }
}

void show_working(Console& console) {
  console.clear_screen();
  console.set_colour(11, 0);
  console.move_cursor(spinner_row, 1);
  console.print_text("Working! ");
  console.set_colour(14, 0);
  spin(console, "|");
}

// With a winner "Done!" stands at row 11, without one at row 1.
[[noreturn]] void show_done(Program& program, bool winner) {
  if (winner)
    end_with_message(program, "Done!");
  done_exit(program);
}

}  // namespace

void run_period_close(Program& program) {
  Files& files = program.files;

  program.stage = Stage::close_config;
  const Config config = read_config(files, 6);
  const Text& data_directory = config.data_directory;

  program.stage = Stage::close_setup;
  DataDirectory data = open_data_directory(program, data_directory);
  // A close that had committed is this run's close: a second one now would
  // find every player at 0 and replace its bulletin.
  if (data.interrupted() == InterruptedClose::finished)
    show_done(program, data.finished_with_winner());
  show_working(program.console);
  open_index(files, program.fs, data_directory);
  CloseTransaction close(program.fs, files, data);
  program.stage = Stage::close_players;

  IndexReader index(files);
  const Leader leader = close_players(program, close, index, data_directory);
  files.close_all();

  const bool winner = !leader.score_text.empty();
  if (winner) {
    const Text winner_name = award_winner(program, close, config, leader);
    write_bulletin(program, close, data_directory, winner_bulletin_file, [&] {
      const WinnerBulletin bulletin{config.period,     date_text(program.clock.today()),
                                    config.bulk_time,  winner_name,
                                    leader.score_text, leader.statistics};
      write_winner_bulletin(files, winner_bulletin_file, bulletin);
    });
  } else {
    write_bulletin(program, close, data_directory, no_winner_bulletin_file, [&] {
      write_no_winner_bulletin(files, no_winner_bulletin_file, config.bulk_time);
    });
  }

  try {
    close.commit(winner);
  } catch (const Error& error) {
    abandon_close(program, close, "*ERROR* Could not write " + data_directory + "!", error);
  }
  show_done(program, winner);
}

}  // namespace quibol
