#include "players/winner_status.h"

namespace quibol {

void init_winner_status(TextFiles& files, const BoardPaths& board) {
  OutputFile status = files.create_output(board.winner_status());
  for (const char* line : {"NO WINNER", "0", "X"})
    status.write_line(line);
  status.close();
}

}  // namespace quibol
