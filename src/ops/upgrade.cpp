#include "ops/upgrade.h"

#include <new>
#include <optional>

#include "base/error.h"
#include "base/file_names.h"
#include "config/config.h"
#include "ops/close_transaction.h"
#include "players/listing.h"
#include "players/player_index.h"
#include "players/record.h"
#include "players/winner_status.h"
#include "run/endings.h"
#include "textio/command.h"

namespace quibol {

namespace {

constexpr int black = 0;
constexpr int blue = 1;
constexpr int light_cyan = 11;
constexpr int yellow = 14;
constexpr int white = 15;

// Each record is read and rewritten as file 2 while the index is file 1.
constexpr int record_file = 2;

// The record marks stand right after "Upgrading Files! Please Wait... ".
constexpr int mark_row = 11;
constexpr int mark_column = 33;

void turn_mark(Console& console, const char* mark) {
  console.show_mark(mark_row, mark_column, mark);
}

// Does the period's winner get extra minutes? The accepted key stands after
// the prompt.
Text ask_bulk_flag(Console& console) {
  console.clear_screen();
  console.move_cursor(6, 20);
  console.set_colour(yellow, blue);
  console.print_text("* HOT KEYS are used for [Y/N] answers *");
  console.end_line();
  console.move_cursor(8, 1);
  console.set_colour(white, black);
  console.print_text("Sysop, ");
  console.set_colour(light_cyan, black);
  console.print_text("Version 1.9+ allows you to give added time to a Weekly/Monthly");
  console.end_line();
  console.print_text("Winner. You may choose not to use this option by entering N below.");
  console.end_line();
  console.set_colour(yellow, black);
  console.print_text("Do you want to use this option? ");
  console.set_colour(white, black);
  console.print_text("[Y\\N] ");
  const Text flag = console.read_hot_key("YN");
  console.print_text(flag);
  console.end_line();
  return flag;
}

// How many extra minutes: an empty answer, or one worth nothing, is the
// default of 30; anything else is kept as typed, whatever its range.
Text ask_bulk_time(Console& console) {
  console.end_line();
  console.set_colour(yellow, black);
  console.print_text("How much Extra time do you want the Winner to Win? Default ");
  console.set_colour(white, black);
  const Text answer = console.read_line_answer("[30] ");
  return answer.empty() || number_value(answer) == 0 ? Text("30") : answer;
}

// Weekly or monthly: the key is taken without being shown.
Text ask_period(Console& console) {
  console.set_colour(yellow, black);
  console.clear_screen();
  console.move_cursor(8, 1);
  console.print_text("Will you be running a Weekly or Monthly game? ");
  console.set_colour(white, black);
  console.print_text("[W/M] ");
  return console.read_hot_key("WM");
}

void show_progress_screen(Console& console, const char* text) {
  console.move_cursor(11, 1);
  console.print_text(text);
  console.end_line();
  console.set_colour(yellow, black);
}

// One index entry. A record that already has the current layout keeps it, and
// with it the Bytes Banked the game has stored there.
void convert_record(Program& program, const Text& path) {
  Console& console = program.console;
  RecordRead record =
      read_legacy_record(program.files, record_file, path, [&] { turn_mark(console, "/"); });
  turn_mark(console, "-");
  if (!record.more_follows) {
    record.values.push_back("0");  // Bytes Banked
    record.values.push_back("0");  // Reserved for Future Use
    write_record(program.files, record_file, path, record.values,
                 [&] { turn_mark(console, "\\"); });
  }
  turn_mark(console, "|");
}

// A character of a path as the sysop is told it: a control byte by its
// number.
std::string shown_character(char c) {
  if (static_cast<unsigned char>(c) < ' ' || c == 127)
    return "the byte " + std::to_string(static_cast<unsigned char>(c));
  return "'" + std::string(1, c) + "'";
}

// The data directory and the files /U writes in it: a directory, and for
// each file a regular file or nothing yet. A link, a pipe or a directory in
// the place of one would stop /U after the old index is gone and QUIBOL.CFG
// rewritten; only a link to a file may stand for the old index, which the
// interpreter's DEL removes as it removes a file.
std::optional<Error> unwritable_target(Program& program, const Text& data_directory) {
  const std::string directory = program.files.host_path(join(data_directory, index_file_name));
  const std::string data_host = directory_of(directory);
  if (program.fs.type_of(data_host) != EntryType::directory) {
    return Error(ErrorKind::path_not_found)
        .doing("list", data_host)
        .named(data_directory)
        .because("no such directory");
  }
  for (const char* name : {index_file_name, listing_file_name, winner_status_file_name}) {
    const Text dos = join(data_directory, name);
    const std::string host = program.files.host_path(dos);
    const std::optional<FileOwner> owner = program.fs.owner_of(host);
    if (!owner)
      continue;
    const EntryType type = program.fs.type_of(host);
    const bool link_refused = owner->link && std::string_view(name) != index_file_name;
    if (link_refused || type != EntryType::file) {
      return Error(ErrorKind::access_denied)
          .doing("write", host)
          .named(dos)
          .because(link_refused                   ? "a symbolic link"
                   : type == EntryType::directory ? "a directory"
                                                  : "not a regular file");
    }
  }
  return std::nullopt;
}

}  // namespace

RebuildScreen rebuild_screen(Console& console) {
  return {
      [&console](int row, int column, const Text& mark) { console.show_mark(row, column, mark); },
      [&console](double seconds) { console.pause_seconds(seconds); }, console.around_child()};
}

void run_upgrade(Program& program) {
  Console& console = program.console;
  // The start-up banner stays in view for a moment.
  console.pause_seconds(2);
  console.clear_screen();

  program.stage = Stage::upgrade_config;
  Config config = read_config(program.files, 3);
  const Text data_directory = config.data_directory;
  const DataDirectory data = open_data_directory(program, data_directory);
  // The interpreter cuts its command line, and a cut command would delete or
  // list something else: refuse before anything has been changed.
  if (!listing_commands_fit(data_directory)) {
    fail_with_message(program, "*ERROR* QUIBOL DIR path is too long!",
                      Error(ErrorKind::illegal_argument)
                          .because("the data directory " + data_directory +
                                   " makes the interpreter's commands longer than the " +
                                   std::to_string(max_command_length) + " characters it takes"));
  }
  if (const std::optional<char> refused = character_dos_refuses(data_directory)) {
    fail_with_message(program, "*ERROR* QUIBOL DIR path is not a DOS path!",
                      Error(ErrorKind::bad_file_name)
                          .because("the data directory " + data_directory + " holds " +
                                   shown_character(*refused) +
                                   ", which no DOS name may hold: the interpreter's commands "
                                   "would name another directory"));
  }
  // Everything /U is to write is looked at before the first change: it
  // cannot stop halfway on what was there to be seen from the start.
  if (const std::optional<Error> refusal = unwritable_target(program, data_directory))
    fail_with_message(program, stage_message(program.stage), *refusal);
  const RebuildScreen screen = rebuild_screen(console);
  delete_index(program.processes, screen, data_directory);

  config.bulk_flag = ask_bulk_flag(console);
  const bool bulk_time_won = config.bulk_flag == "Y";
  config.bulk_time = bulk_time_won ? ask_bulk_time(console) : Text("0");
  console.print_text(config.bulk_flag);
  console.end_line();
  config.period = bulk_time_won ? ask_period(console) : Text("N");

  // A failing rewrite is told as the missing configuration, like the reading.
  program.stage = Stage::upgrade_config;
  write_config(program.files, config);

  console.clear_screen();
  console.set_colour(light_cyan, black);
  show_progress_screen(console, "Building Index! Please Wait... ");
  write_listing(program.processes, screen, data_directory);
  init_winner_status(program.files, data_directory);

  program.stage = Stage::upgrade_listing;
  build_index(program.files, program.fs, screen, data_directory,
              [&](const DroppedId& id) { program.report.dropped_id(id.line, id.id); });
  for (const SharedDosName& shared : names_dos_shares(program.fs, data.host()))
    program.report.shared_dos_name(shared.host_names, shared.shown);

  console.set_colour(light_cyan, black);
  console.clear_screen();
  show_progress_screen(console, "Upgrading Files! Please Wait... ");
  turn_mark(console, "|");

  open_index(program.files, program.fs, data_directory);
  program.stage = Stage::upgrade_records;
  convert_records(program, data_directory);
}

void convert_records(Program& program, const Text& data_directory) {
  IndexReader index(program.files);
  for (;;) {
    std::optional<IndexLine> line;
    try {
      line = index.next();
    } catch (const Error& error) {
      // What is converted stays converted, each record whole; the rest
      // waits for the next run.
      fail_with_message(program, "*ERROR* Could not read " + index_path(data_directory) + "!",
                        error);
    } catch (const std::bad_alloc&) {
      fail_with_message(program, "*ERROR* Could not read " + index_path(data_directory) + "!",
                        memory_failure());
    }
    if (!line)
      done_exit(program);
    if (!line->refusal.empty()) {
      program.report.refused_line(line->number, line->id, line->refusal);
      continue;
    }
    Text path;
    try {
      path = record_path(data_directory, line->id);
      convert_record(program, path);
    } catch (const Error& error) {
      // Only this record is passed over: closing it frees its file number for
      // the next one and drops a replacement that was half written. A failure
      // of the system ends the conversion instead, so that "Done!" always
      // means every record is converted.
      program.files.abandon_file(record_file);
      if (!passes_over(error))
        fail_with_message(program, "*ERROR* Could not convert " + path + "!", error);
      program.report.passed_over(line->id, error, false, program.files.paths());
      resume_here(program, error, ResumePoint::upgrade_loop);
    } catch (const std::bad_alloc&) {
      program.files.abandon_file(record_file);
      fail_with_message(program, "*ERROR* Could not convert " + path + "!", memory_failure());
    }
  }
}

}  // namespace quibol
