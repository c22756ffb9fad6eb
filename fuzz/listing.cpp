// The listing scan over any listing and any old index: the index gets, after
// what it held up to its first Ctrl-Z, the id of every listing line that
// begins with a digit 1 to 9 (its first 8 characters up to a blank), the
// listing is deleted, and the mark ends as "|".
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/error.h"
#include "check.h"
#include "ops/upgrade.h"
#include "players/listing.h"
#include "rules.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/files.h"

namespace {

using quibol::Text;

const Text data_directory = "\\DATA\\";

// The index as the rules make it: new text over the first byte 26 of the
// old index's last 256 bytes (else after its end), nothing cut off.
std::string expected_index(const std::string& old_index, const std::string& listing) {
  std::string added;
  quibol::fuzz::Rules rules(listing);
  while (const auto line = rules.line()) {
    if (line->empty() || (*line)[0] < '1' || (*line)[0] > '9')
      continue;
    const Text field = line->substr(0, 8);
    added += field.substr(0, field.find(' ')) + "\r\n";
  }
  const std::size_t start = old_index.size() > 256 ? old_index.size() - 256 : 0;
  std::size_t at = old_index.find('\x1a', start);
  if (at == std::string::npos)
    at = old_index.size();
  std::string index = old_index.substr(0, at) + added;
  if (at + added.size() < old_index.size())
    index += old_index.substr(at + added.size());
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  // The first byte: whether an old index is there; the second: its length.
  const bool has_index = (data[0] & 1) != 0;
  const std::size_t index_length = has_index ? std::min<std::size_t>(data[1], size - 2) : 0;
  const std::string old_index(reinterpret_cast<const char*>(data) + 2, index_length);
  const std::string listing(reinterpret_cast<const char*>(data) + 2 + index_length,
                            size - 2 - index_length);

  quibol::MemoryFileSystem fs("/");

  quibol::FakeProcesses processes(fs);
  fs.add_file("/DATA/QUIBOL.TMP", listing);
  if (has_index)
    fs.add_file("/DATA/QUIBOL.IDX", old_index);
  quibol::Files files(fs, quibol::DosPaths(fs, processes));
  quibol::FakeConsole fake;

  try {
    quibol::build_index(files, quibol::rebuild_screen(fake.console), data_directory);
  } catch (const quibol::Error& error) {
    // Only a listing line longer than a text may be stops the scan.
    FUZZ_CHECK(error.kind() == quibol::ErrorKind::text_too_long);
    return 0;
  }
  FUZZ_CHECK(!files.is_open(1) && !files.is_open(2));
  FUZZ_CHECK(!fs.exists("/DATA/QUIBOL.TMP"));
  FUZZ_CHECK(fs.contents("/DATA/QUIBOL.IDX") == expected_index(old_index, listing));
  FUZZ_CHECK(fake.console.screen().cell(11, 32).ch == '|');
  return 0;
}
