#include "players/player_index.h"

#include <algorithm>

#include "base/error.h"
#include "base/file_names.h"

namespace quibol {

namespace {

std::string refusal_of(const WholeLine& line) {
  // A line cut for its length is empty, and so names no record.
  if (names_a_record(line.text))
    return {};
  if (line.over_limit)
    return "a line longer than 32,750 bytes";
  if (line.text.empty())
    return "an empty line";
  if (std::any_of(line.text.begin(), line.text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < ' '; })) {
    return "a control byte cannot stand in a file name";
  }
  return "not the name of a file of the data directory";
}

}  // namespace

long records_in(FileSystem& fs, const HostPath& directory) {
  long records = 0;
  fs.list(directory.text(), Listing::names, [&](const DirEntry& entry) {
    records += parse_file_name(entry.name).kind == FileKind::record;
  });
  return records;
}

IndexReader open_index(TextFiles& files, const BoardPaths& board) {
  const NamedPath index = board.index();
  try {
    return IndexReader(files.open_input(index));
  } catch (Error& error) {
    // A name cut to 255 characters names another directory, whose records
    // are none of the board's.
    if (error.kind() != ErrorKind::file_not_found ||
        (board.data_directory() + index_file_name).text().size() > max_name_length)
      throw;
    long records = 0;
    try {
      records = records_in(files.fs(), board.host_directory());
    } catch (const Error&) {
      // The directory cannot tell: the failure says enough.
      throw error;
    }
    error.advising(records == 0
                       ? std::string("no caller has played yet?")
                       : "the data directory holds " + std::to_string(records) + " player record" +
                             (records == 1 ? "" : "s") + ": run /U to rebuild it");
    throw;
  }
}

std::optional<IndexLine> IndexReader::next_player_id() {
  if (file_.at_end()) {
    if (lines_ > 0 && ids_ == 0) {
      const Error refused = file_.failure(ErrorKind::input_past_end, "read",
                                          "none of its " + std::to_string(lines_) + " line" +
                                              (lines_ == 1 ? "" : "s") + " is a player id");
      Error advised = refused;
      raise(advised.advising(
          "an index saved with LF line ends reads as one line: run /U to rebuild it"));
    }
    return std::nullopt;
  }
  WholeLine read = file_.read_whole_line();
  IndexLine line;
  line.number = ++lines_;
  line.refusal = refusal_of(read);
  line.id = std::move(read.text);
  if (line.refusal.empty())
    ++ids_;
  return line;
}

}  // namespace quibol
