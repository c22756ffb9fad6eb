// QUIBOL.IDX in the data directory: one player id per line, in the order the
// operations visit the records.
#pragma once

#include <optional>

#include "textio/files.h"
#include "textio/text.h"

namespace quibol {

// The index is read as file number 1 by every operation that walks it.
inline constexpr int index_file = 1;

Text index_path(const Text& data_directory);

// Opens the index for input as file number 1. The caller then reads it with
// at_end and read_line, or next_player_id: every whole line is the next
// player id.
void open_index(Files& files, const Text& data_directory);

// The next player id of the open index; none at its end. For the loops that
// pass over a failing player and go on: an index that can no longer be read
// ends them as its end does, for going back to a read that fails for good
// would never end.
std::optional<Text> next_player_id(Files& files);

}  // namespace quibol
