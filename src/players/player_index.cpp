#include "players/player_index.h"

#include "base/error.h"
#include "base/file_names.h"

namespace quibol {

Text index_path(const Text& data_directory) {
  return join(data_directory, index_file_name);
}

void open_index(Files& files, const Text& data_directory) {
  files.open_file(index_file, index_path(data_directory), FileMode::input);
}

std::optional<Text> next_player_id(Files& files) {
  try {
    if (files.at_end(index_file))
      return std::nullopt;
    return files.read_line(index_file);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace quibol
