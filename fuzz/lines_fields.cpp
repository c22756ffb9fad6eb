// The whole-line and field rules over any file: the reads of InputFile, in any
// mix of read_line and read_field chosen by the first byte, agree with a
// plain reading of the rules byte by byte, 128-byte blocks or not, and
// at_end agrees with them too.
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "check.h"
#include "rules.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/text_files.h"

namespace {

using quibol::ErrorKind;
using quibol::Text;

template <typename Value, typename Read>
std::optional<Value> read_or_end(Read read, bool& too_long) {
  try {
    return read();
  } catch (const quibol::Error& error) {
    if (error.kind() == ErrorKind::text_too_long) {
      too_long = true;
      return std::nullopt;
    }
    FUZZ_CHECK(error.kind() == ErrorKind::input_past_end);
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const unsigned choices = data[0];
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);

  quibol::MemoryFileSystem fs("/");

  quibol::FakeProcesses processes(fs);
  fs.add_file("/DATA/FILE.TXT", content);
  quibol::TextFiles files(fs, quibol::DosPaths(fs, processes));
  quibol::InputFile file = files.open_input(files.name(quibol::DosPath("\\DATA\\FILE.TXT")));
  quibol::fuzz::Rules rules(content);

  // Every read takes at least one byte, so this many reads reach the end.
  for (std::size_t step = 0; step <= content.size() + 1; ++step) {
    FUZZ_CHECK(file.at_end() == rules.at_end());
    bool too_long = false;
    if ((choices >> (step % 8)) & 1) {
      const auto expected = rules.field();
      const auto got = read_or_end<quibol::fuzz::Field>(
          [&] {
            quibol::fuzz::Field field;
            field.at_line_end = file.read_field(field.text).at_line_end;
            return field;
          },
          too_long);
      if (too_long) {
        // Only a field longer than a text may be fails so.
        FUZZ_CHECK(expected && expected->text.size() > quibol::max_text_length);
        return 0;
      }
      FUZZ_CHECK(got.has_value() == expected.has_value());
      if (!got)
        break;
      FUZZ_CHECK(got->text == expected->text);
      FUZZ_CHECK(got->at_line_end == expected->at_line_end);
    } else {
      const auto expected = rules.line();
      const auto got = read_or_end<Text>([&] { return file.read_line(); }, too_long);
      if (too_long) {
        FUZZ_CHECK(expected && expected->size() > quibol::max_text_length);
        return 0;
      }
      FUZZ_CHECK(got.has_value() == expected.has_value());
      if (!got)
        break;
      FUZZ_CHECK(*got == *expected);
    }
  }
  FUZZ_CHECK(file.at_end());
  return 0;
}
