// The record reader over any file: it gives 15 values (13 for the legacy
// layout) or fails as a short or oversized record does; a record within the
// format's limits reads as its lines; and a record the program could read,
// it can still read after writing it back, with the same values from then on.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "check.h"
#include "players/record.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/board_paths.h"
#include "textio/text_files.h"

namespace {

using quibol::ErrorKind;
using quibol::Text;
using quibol::TextFiles;

// The lines of a record within the format's limits, each ended by CR LF;
// empty when any line breaks them.
std::optional<std::vector<Text>> plain_lines(const std::string& bytes) {
  std::vector<Text> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos)
      return std::nullopt;
    const Text line = bytes.substr(at, end - at);
    if (line.find_first_of(",\t\n\r\x1a") != Text::npos)
      return std::nullopt;
    if (!line.empty() && (line[0] == ' ' || line[0] == '"'))
      return std::nullopt;
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

// The values, or nothing when the record cannot be read.
std::optional<std::vector<Text>> read(TextFiles& files, const quibol::NamedPath& path,
                                      bool legacy) {
  try {
    int midway_calls = 0;
    const auto midway = [&] { ++midway_calls; };
    std::vector<Text> values = legacy ? quibol::read_legacy_record(files, path, midway).values
                                      : quibol::read_record(files, path, midway);
    FUZZ_CHECK(values.size() == (legacy ? 13U : 15U));
    FUZZ_CHECK(midway_calls == 1);
    for (const Text& value : values) {
      FUZZ_CHECK(value.find('\r') == Text::npos);
      FUZZ_CHECK(value.size() <= quibol::max_text_length);
    }
    return values;
  } catch (const quibol::Error& error) {
    FUZZ_CHECK(error.kind() == ErrorKind::input_past_end ||
               error.kind() == ErrorKind::text_too_long);
    return std::nullopt;
  }
}

std::vector<Text> as_record(std::vector<Text> values) {
  values.resize(quibol::record_values, "0");
  return values;
}

// Written back as the upgrade writes records.
void write(TextFiles& files, const quibol::NamedPath& path, const std::vector<Text>& values) {
  quibol::Replacement record = files.replace(path);
  quibol::write_record(record, as_record(values));
  record.commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const bool legacy = (data[0] & 1) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  quibol::MemoryFileSystem fs("/");

  quibol::FakeProcesses processes(fs);
  fs.add_file("/DATA/17.DAT", bytes);
  TextFiles files(fs, quibol::DosPaths(fs, processes));
  const quibol::NamedPath path = files.name(quibol::DosPath("\\DATA\\17.DAT"));

  const auto first = read(files, path, legacy);
  const std::size_t wanted = legacy ? 13 : 15;
  if (const auto lines = plain_lines(bytes); lines && lines->size() >= wanted) {
    FUZZ_CHECK(first.has_value());
    FUZZ_CHECK(std::equal(first->begin(), first->end(), lines->begin()));
  }
  if (!first)
    return 0;

  // Written back as the operations write records, and read again.
  write(files, path, *first);
  const auto second = read(files, path, legacy);
  FUZZ_CHECK(second.has_value());
  write(files, path, *second);
  const auto third = read(files, path, legacy);
  FUZZ_CHECK(third.has_value());
  FUZZ_CHECK(*third == *second);
  return 0;
}
