#include "ops/upgrade.h"

#include <optional>

#include "base/error.h"
#include "base/file_names.h"
#include "config/config.h"
#include "ops/close_transaction.h"
#include "players/listing.h"
#include "players/player_index.h"
#include "players/record.h"
#include "players/winner_status.h"
#include "textio/command.h"

namespace quibol {

namespace {

constexpr int black = 0;
constexpr int blue = 1;
constexpr int light_cyan = 11;
constexpr int yellow = 14;
constexpr int white = 15;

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

// How the upgrade ends. A failure shows its message at row 11:
//   QUIBOL.CFG cannot be read or written, the data  "QUIBOL.CFG was not found!"
//     directory cannot be locked, a file it writes
//     is none, the interpreter's commands fail, the
//     input ends at a question, WINNER.DAT fails
//   the data directory is too long for the commands "*ERROR* QUIBOL DIR path is too long!"
//   it holds a character no DOS name may hold       "*ERROR* QUIBOL DIR path is not a DOS path!"
//   the listing cannot be built into the index      "QUIBOL.TMP was not found!"
//   the index cannot be read for the conversion     "*ERROR* Could not read <the index>!"
//   a record fails for a failure of the system      "*ERROR* Could not convert <the record>!"
// A record that fails for itself is passed over. When every record is
// converted, "Done!" stands at row 1.
constexpr int message_row = 11;
constexpr const char* config_missing = "QUIBOL.CFG was not found!";
constexpr const char* listing_missing = "QUIBOL.TMP was not found!";

Ending config_failed(const Error& error) {
  return Ending::failed(message_row, config_missing, error);
}

// One index entry. A record that already has the current layout keeps it, and
// with it the Bytes Banked the game has stored there.
void convert_record(Services& run, const NamedPath& path) {
  Console& console = run.console;
  RecordRead record = read_legacy_record(run.files, path, [&] { turn_mark(console, "/"); });
  turn_mark(console, "-");
  if (!record.more_follows) {
    record.values.push_back("0");  // Bytes Banked
    record.values.push_back("0");  // Reserved for Future Use
    Replacement file = run.files.replace(path);
    write_record(file, record.values, [&] { turn_mark(console, "\\"); });
    file.commit();
  }
  turn_mark(console, "|");
}

// A character of a path as the sysop sees it: a control byte by its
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
std::optional<Error> unwritable_target(FileSystem& fs, const BoardPaths& board) {
  if (type_of(fs, board.host_directory().text()) != EntryType::directory) {
    return Error(ErrorKind::path_not_found)
        .doing("list", board.host_directory())
        .named(board.data_directory())
        .because("no such directory");
  }
  const struct {
    NamedPath file;
    bool link_allowed;
  } targets[] = {{board.index(), true}, {board.listing(), false}, {board.winner_status(), false}};
  for (const auto& [file, link_allowed] : targets) {
    const std::optional<FileStatus> status = fs.status(file.host.text());
    if (!status)
      continue;
    const EntryType type = status->type;
    const bool link_refused = status->link && !link_allowed;
    if (link_refused || type != EntryType::file) {
      return Error(ErrorKind::access_denied)
          .doing("write", file.host)
          .named(board.data_directory() + file.host.name())
          .because(link_refused                   ? "a symbolic link"
                   : type == EntryType::directory ? "a directory"
                                                  : "not a regular file");
    }
  }
  return std::nullopt;
}

// What /U can see before it changes anything stops it before it does: the
// interpreter cuts its command line, and a cut command, or one that the
// interpreter reads otherwise, would delete or list something else.
std::optional<Ending> refusal(FileSystem& fs, const BoardPaths& board) {
  const DosPath& data = board.data_directory();
  if (!listing_commands_fit(data)) {
    return Ending::failed(
        message_row, "*ERROR* QUIBOL DIR path is too long!",
        Error(ErrorKind::illegal_argument)
            .because("the data directory " + data.text() +
                     " makes the interpreter's commands longer than the " +
                     std::to_string(max_command_length) + " characters it takes"));
  }
  if (const std::optional<char> refused = character_dos_refuses(data)) {
    return Ending::failed(
        message_row, "*ERROR* QUIBOL DIR path is not a DOS path!",
        Error(ErrorKind::bad_file_name)
            .because("the data directory " + data.text() + " holds " + shown_character(*refused) +
                     ", which no DOS name may hold: the interpreter's "
                     "commands would name another directory"));
  }
  if (const std::optional<Error> unwritable = unwritable_target(fs, board))
    return config_failed(*unwritable);
  return std::nullopt;
}

// The newer options, asked for; Bytes Banked and the period as the old
// version had none.
void ask_new_options(Console& console, Config& config) {
  config.bulk_flag = ask_bulk_flag(console);
  const bool bulk_time_won = config.bulk_flag == "Y";
  config.bulk_time = bulk_time_won ? ask_bulk_time(console) : Text("0");
  console.print_text(config.bulk_flag);
  console.end_line();
  config.period = bulk_time_won ? ask_period(console) : Text("N");
}

class Upgrade {
 public:
  explicit Upgrade(Services& run) : run_(run), screen_(rebuild_screen(run.console)) {}

  Ending run() {
    Console& console = run_.console;
    // The start-up banner stays in view for a moment.
    console.pause_seconds(2);
    console.clear_screen();
    if (const auto failed = failure_of([&] { set_up(); }))
      return config_failed(*failed);
    std::optional<Ending> refused;
    if (const auto failed = failure_of([&] { refused = refusal(run_.fs, *board_); }))
      return config_failed(*failed);
    if (refused)
      return *refused;
    if (const auto failed = failure_of([&] { rewrite_config(); }))
      return config_failed(*failed);
    console.clear_screen();
    console.set_colour(light_cyan, black);
    show_progress_screen(console, "Building Index! Please Wait... ");
    if (const auto failed = failure_of([&] {
          write_listing(run_.processes, screen_, board_->data_directory());
          init_winner_status(run_.files, *board_);
        }))
      return config_failed(*failed);
    if (const auto failed = failure_of([&] { rebuild_index(); }))
      return Ending::failed(message_row, listing_missing, *failed);
    console.set_colour(light_cyan, black);
    console.clear_screen();
    show_progress_screen(console, "Upgrading Files! Please Wait... ");
    turn_mark(console, "|");
    std::optional<IndexReader> index;
    if (const auto failed = failure_of([&] { index.emplace(open_index(run_.files, *board_)); }))
      return Ending::failed(message_row, listing_missing, *failed);
    return convert_records(run_, *board_, *index);
  }

 private:
  void set_up() {
    config_ = read_config(run_.files, 3);
    board_.emplace(run_.files, DosPath(config_.data_directory));
    data_.emplace(open_data_directory(run_, *board_));
  }

  void rewrite_config() {
    delete_index(run_.processes, screen_, board_->data_directory());
    ask_new_options(run_.console, config_);
    write_config(run_.files, config_);
  }

  void rebuild_index() {
    build_index(run_.files, *board_, screen_,
                [&](const DroppedId& id) { run_.report.dropped_id(id.line, id.id); });
    for (const SharedDosName& shared : names_dos_shares(run_.fs, board_->host_directory()))
      run_.report.shared_dos_name(shared.host_names, shared.shown);
  }

  Services& run_;
  const RebuildScreen screen_;
  Config config_;
  std::optional<BoardPaths> board_;
  std::optional<DataDirectory> data_;
};

}  // namespace

RebuildScreen rebuild_screen(Console& console) {
  return {
      [&console](int row, int column, const Text& mark) { console.show_mark(row, column, mark); },
      [&console](double seconds) { console.pause_seconds(seconds); }, console.around_child()};
}

Ending run_upgrade(Services& run) {
  return Upgrade(run).run();
}

Ending convert_records(Services& run, const BoardPaths& board, IndexReader& index) {
  const DosPath index_path = board.data_directory() + index_file_name;
  for (;;) {
    std::optional<IndexLine> line;
    // What is converted stays converted, each record whole; the rest waits
    // for the next run.
    if (const auto failed = failure_of([&] { line = index.next_player_id(); }))
      return Ending::failed(message_row, "*ERROR* Could not read " + index_path.text() + "!",
                            *failed);
    if (!line)
      return Ending::done(1, "Done!");
    if (!line->refusal.empty()) {
      run.report.refused_line(line->number, line->id, line->refusal);
      continue;
    }
    const DosPath path = board.data_directory() + record_file_name(line->id);
    // Only this record is passed over, left as it was. A failure of the
    // system ends the conversion instead, so that "Done!" always means every
    // record is converted.
    if (const auto failed = failure_of([&] { convert_record(run, board.record(line->id)); })) {
      if (!passes_over(*failed))
        return Ending::failed(message_row, "*ERROR* Could not convert " + path.text() + "!",
                              *failed);
      run.report.passed_over(line->id, *failed, false, run.files.paths());
    }
  }
}

}  // namespace quibol
