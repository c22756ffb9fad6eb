#include "ops/players_list.h"

#include <array>
#include <optional>
#include <vector>

#include "base/file_names.h"
#include "config/config.h"
#include "ops/close_transaction.h"
#include "players/player_index.h"
#include "players/record.h"
#include "run/endings.h"

namespace quibol {

namespace {

constexpr int record_file = 2;
constexpr int list_file = 3;

// Each label is 27 characters, so every value starts in column 28.
constexpr std::array<const char*, 14> labels = {
    "User's Name .............. ", "User's Alias ............. ", "Banked Time .............. ",
    "Times Played ............. ", "Dollars Spent ............ ", "Dollars Won .............. ",
    "Times Lost ............... ", "One Match ................ ", "Two Matches .............. ",
    "Three Matches ............ ", "Four Matches ............. ", "Five Matches ............. ",
    "Six Matches .............. ", "Bytes Banked ............. ",
};

void put_line(Files& files, const Text& text) {
  files.write_text(list_file, text);
  files.write_line_end(list_file);
}

// Record lines 1 to 14 under their labels; the reserved line is never shown.
void write_block(Files& files, const std::vector<Text>& values) {
  for (std::size_t n = 0; n < labels.size(); ++n)
    put_line(files, join(labels[n], values[n]));
  put_line(files, "Reserved for Future Use.");
  put_line(files, Text(45, '='));
  put_line(files, "");
}

}  // namespace

void run_players_list(Program& program) {
  Console& console = program.console;
  Files& files = program.files;

  console.clear_screen();
  console.move_cursor(11, 1);
  console.print_text("Working!");
  console.end_line();

  const Text data_directory = read_config(files, 6).data_directory;
  const DataDirectory data = open_data_directory(program, data_directory);
  open_index(files, program.fs, data_directory);
  files.open_file(list_file, join(data_directory, players_list_file_name), FileMode::output);
  IndexReader index(files);
  while (const std::optional<IndexLine> line = index.next()) {
    // The list stops at the first player it cannot show, as at any bad record.
    if (!line->refusal.empty()) {
      raise(Error(ErrorKind::bad_file_name, line->id)
                .because(line->refusal)
                .within("the list stopped at line " + std::to_string(line->number) +
                        " of the index, \"" + shown_text(line->id) + "\""));
    }
    try {
      write_block(files, read_record(files, record_file, record_path(data_directory, line->id)));
    } catch (Error& error) {
      error.within("the list stopped at player " + shown_text(line->id));
      throw;
    }
  }
  files.close_all();

  console.clear_screen();
  console.move_cursor(12, 1);
  console.print_text("You may use a File LISTer to view PLAYERS.LST");
  console.end_line();
  end_program(program);
}

}  // namespace quibol
