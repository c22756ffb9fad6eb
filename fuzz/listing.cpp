// The listing scan over any listing and any old index, with or without a
// player record in the data directory. When the scan ends, the index holds
// what it held up to its first Ctrl-Z, then the id of every listing line that
// begins with a digit 1 to 9 (its first 8 characters up to a blank) and could
// be a DOS name, then whatever it held beyond them, as an append in place
// leaves it; every other such line is reported as dropped, the listing is
// deleted and the mark ends as "|". When it stops, the index is as it was and
// nothing of the new one is left beside it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "check.h"
#include "ops/upgrade.h"
#include "players/listing.h"
#include "rules.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/text_files.h"

namespace {

using quibol::Text;

const Text data_directory = "\\DATA\\";

// What the listing yields: the ids a DOS name could be and the lines of the
// others, counted from 1.
struct Scan {
  std::string ids;
  std::vector<long> dropped;
};

bool could_be_dos_name(const Text& id) {
  return std::all_of(id.begin(), id.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 127 &&
           std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
  });
}

Scan scan(const std::string& listing) {
  Scan found;
  quibol::fuzz::Rules rules(listing);
  long line_number = 0;
  while (const auto line = rules.line()) {
    ++line_number;
    if (line->empty() || (*line)[0] < '1' || (*line)[0] > '9')
      continue;
    const Text field = line->substr(0, 8);
    const Text id = field.substr(0, field.find(' '));
    if (could_be_dos_name(id))
      found.ids += id + "\r\n";
    else
      found.dropped.push_back(line_number);
  }
  return found;
}

// The old index as an append in place leaves it: the new lines written over
// it from the first byte 26 of its last 256 bytes (else from its end), and
// whatever lay past their end kept.
std::string appended(const std::string& old_index, const std::string& lines) {
  const std::size_t start = old_index.size() > 256 ? old_index.size() - 256 : 0;
  std::string index =
      old_index.substr(0, std::min(old_index.find('\x1a', start), old_index.size())) + lines;
  if (old_index.size() > index.size())
    index += old_index.substr(index.size());
  return index;
}

bool only_board_files_left(quibol::MemoryFileSystem& fs) {
  for (const auto& [path, bytes] : fs.files()) {
    if (path != "/DATA/QUIBOL.IDX" && path != "/DATA/QUIBOL.TMP" && path != "/DATA/1.DAT")
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  // The first byte: whether an old index is there, and whether a player
  // record is; the second: the old index's length.
  const bool has_index = (data[0] & 1) != 0;
  const bool has_record = (data[0] & 2) != 0;
  const std::size_t index_length = has_index ? std::min<std::size_t>(data[1], size - 2) : 0;
  const std::string old_index(reinterpret_cast<const char*>(data) + 2, index_length);
  const std::string listing(reinterpret_cast<const char*>(data) + 2 + index_length,
                            size - 2 - index_length);

  quibol::MemoryFileSystem fs("/");
  quibol::FakeProcesses processes(fs);
  fs.add_file("/DATA/QUIBOL.TMP", listing);
  if (has_index)
    fs.add_file("/DATA/QUIBOL.IDX", old_index);
  if (has_record)
    fs.add_file("/DATA/1.DAT", "");
  quibol::TextFiles files(fs, quibol::DosPaths(fs, processes));
  quibol::FakeConsole fake;
  std::vector<long> dropped;

  const Scan expected = scan(listing);
  try {
    quibol::build_index(files, quibol::BoardPaths(files, quibol::DosPath(data_directory)),
                        quibol::rebuild_screen(fake.console),
                        [&](const quibol::DroppedId& id) { dropped.push_back(id.line); });
  } catch (const quibol::Error& error) {
    // A listing line longer than a text may be stops the scan, and so does a
    // listing that names none of the records.
    FUZZ_CHECK(
        error.kind() == quibol::ErrorKind::text_too_long ||
        (error.kind() == quibol::ErrorKind::input_past_end && has_record && expected.ids.empty()));
    FUZZ_CHECK(has_index ? fs.contents("/DATA/QUIBOL.IDX") == old_index
                         : !fs.exists("/DATA/QUIBOL.IDX"));
    FUZZ_CHECK(only_board_files_left(fs));
    return 0;
  }
  FUZZ_CHECK(!(has_record && expected.ids.empty()));
  FUZZ_CHECK(!fs.exists("/DATA/QUIBOL.TMP"));
  FUZZ_CHECK(fs.contents("/DATA/QUIBOL.IDX") == appended(old_index, expected.ids));
  FUZZ_CHECK(dropped == expected.dropped);
  FUZZ_CHECK(only_board_files_left(fs));
  FUZZ_CHECK(fake.console.screen().cell(11, 32).ch == '|');
  return 0;
}
