// QUIBOL.IDX in the data directory: one player id per line, in the order the
// operations visit the records.
#pragma once

#include "textio/files.h"
#include "textio/text.h"

namespace quibol {

// The index is read as file number 1 by every operation that walks it.
inline constexpr int index_file = 1;

Text index_path(const Text& data_directory);

// Opens the index for input as file number 1. The caller then reads it with
// at_end and read_line: every whole line is the next player id.
void open_index(Files& files, const Text& data_directory);

}  // namespace quibol
