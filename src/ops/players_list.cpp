#include "ops/players_list.h"

#include <array>
#include <optional>
#include <vector>

#include "base/file_names.h"
#include "config/config.h"
#include "ops/close_transaction.h"
#include "players/player_index.h"
#include "players/record.h"

namespace quibol {

namespace {

// Each label is 27 characters, so every value starts in column 28.
constexpr std::array<const char*, 14> labels = {
    "User's Name .............. ", "User's Alias ............. ", "Banked Time .............. ",
    "Times Played ............. ", "Dollars Spent ............ ", "Dollars Won .............. ",
    "Times Lost ............... ", "One Match ................ ", "Two Matches .............. ",
    "Three Matches ............ ", "Four Matches ............. ", "Five Matches ............. ",
    "Six Matches .............. ", "Bytes Banked ............. ",
};

// Record lines 1 to 14 under their labels; the reserved line is never shown.
void write_block(OutputFile& list, const std::vector<Text>& values) {
  for (std::size_t n = 0; n < labels.size(); ++n)
    list.write_line(join(labels[n], values[n]));
  list.write_line("Reserved for Future Use.");
  list.write_line(Text(45, '='));
  list.write_line("");
}

void write_list(Services& run) {
  const Config config = read_config(run.files, 6);
  const BoardPaths board(run.files, DosPath(config.data_directory));
  const DataDirectory data = open_data_directory(run, board);
  IndexReader index = open_index(run.files, board);
  OutputFile list = run.files.create_output(board.players_list());
  while (const std::optional<IndexLine> line = index.next_player_id()) {
    // The list stops at the first player it cannot show, as at any bad record.
    if (!line->refusal.empty()) {
      raise(Error(ErrorKind::bad_file_name, line->id)
                .because(line->refusal)
                .within("the list stopped at line " + std::to_string(line->number) +
                        " of the index, \"" + shown_text(line->id) + "\""));
    }
    try {
      write_block(list, read_record(run.files, board.record(line->id)));
    } catch (Error& error) {
      error.within("the list stopped at player " + shown_text(line->id));
      throw;
    }
  }
  list.close();
}

}  // namespace

Ending run_players_list(Services& run) {
  Console& console = run.console;
  console.clear_screen();
  console.move_cursor(11, 1);
  console.print_text("Working!");
  console.end_line();
  // Every failure ends the list on an empty screen: nothing names the cause
  // but the report.
  if (const std::optional<Error> failed = failure_of([&] { write_list(run); }))
    return Ending::failed(11, "", *failed);
  return Ending::done(12, "You may use a File LISTer to view PLAYERS.LST");
}

}  // namespace quibol
