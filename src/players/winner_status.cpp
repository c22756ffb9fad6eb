#include "players/winner_status.h"

#include "base/file_names.h"

namespace quibol {

Text winner_status_path(const Text& data_directory) {
  return join(data_directory, winner_status_file_name);
}

void init_winner_status(Files& files, const Text& data_directory) {
  constexpr int status_file = 1;
  files.open_file(status_file, winner_status_path(data_directory), FileMode::output);
  for (const char* line : {"NO WINNER", "0", "X"}) {
    files.write_text(status_file, line);
    files.write_line_end(status_file);
  }
  files.close_file(status_file);
}

}  // namespace quibol
