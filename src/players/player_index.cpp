#include "players/player_index.h"

namespace quibol {

Text index_path(const Text& data_directory) {
  return join(data_directory, "QUIBOL.IDX");
}

void open_index(Files& files, const Text& data_directory) {
  files.open_file(index_file, index_path(data_directory), FileMode::input);
}

}  // namespace quibol
