// QUIBOL.IDX in the data directory: one player id per line, in the order the
// operations visit the records.
#pragma once

#include <optional>
#include <string>

#include "base/paths.h"
#include "host/file_system.h"
#include "textio/board_paths.h"
#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol {

// The player records in a host directory: the files whose names the index
// rebuild would take for players.
long records_in(FileSystem& fs, const HostPath& directory);

// One line of the index.
struct IndexLine {
  long number = 0;  // from 1
  Text id;          // the whole line; empty for one longer than a text
  // Why the line can be no player id; empty when it can.
  std::string refusal;
};

// The lines of the index, one at a time.
class IndexReader {
 public:
  explicit IndexReader(InputFile file) : file_(std::move(file)) {}

  // The next line; none at the end of the index. A failure of the system
  // while the index is read raises, and is never taken for its end. So does
  // the end of an index that held lines none of which was a player id (one
  // saved with LF line ends reads as one long line): it names no player, and
  // taking it for an empty one would pass every player over.
  std::optional<IndexLine> next_player_id();

  const NamedPath& path() const { return file_.path(); }
  FileOwner owner() { return file_.owner(); }

 private:
  InputFile file_;
  long lines_ = 0;
  long ids_ = 0;
};

// Opens the index. An index that is not there is reported with what the data
// directory holds: no player record yet, or records that only /U can index
// again.
IndexReader open_index(TextFiles& files, const BoardPaths& board);

}  // namespace quibol
