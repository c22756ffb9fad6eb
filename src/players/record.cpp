#include "players/record.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/file_names.h"

namespace quibol {

namespace {

// A value that can be written back as one line and read again as the same
// value: a quote may have taken in line ends, or byte 26, which ends the
// file for every reader once it stands in a line of its own.
bool ended_in_place(const FieldEnd& end, const Text& value) {
  return end.at_line_end && (!end.quoted || std::none_of(value.begin(), value.end(), [](char c) {
           return c == '\r' || c == '\n' || c == '\x1a';
         }));
}

Text without_leading_blanks(const Text& line) {
  const auto first = line.find_first_not_of(' ');
  return first == Text::npos ? Text() : line.substr(first);
}

// How a reading ends at a record with fewer values than it reads: with the
// input-past-end of the file layer, or, for a check that only counts them,
// with the values there are.
enum class Short { raises, counted };

bool stops_short(const Error& error, Short too_few) {
  return too_few == Short::counted && error.kind() == ErrorKind::input_past_end;
}

// The line-by-line reading of a record whose fields would have shifted,
// from the file opened anew. `midway` is the call the field reading did not
// reach yet, if any.
std::vector<Text> read_lines(InputFile& file, int count, const Midway& midway, Short too_few) {
  std::vector<Text> values;
  try {
    for (int n = 0; n < count; ++n) {
      values.push_back(without_leading_blanks(file.read_line()));
      if (n == field::times_lost && midway)
        midway();
    }
  } catch (const Error& error) {
    if (!stops_short(error, too_few))
      throw;
  }
  return values;
}

// Reads the values with the field rule; false when one of them would shift
// the others, so that the record is to be read line by line.
bool read_fields(InputFile& file, const Midway& midway, Short too_few, RecordRead& record,
                 bool& midway_reached) {
  bool shifted = false;
  std::size_t read = 0;
  try {
    for (; read < record.values.size(); ++read) {
      Text& value = record.values[read];
      const FieldEnd end = file.read_field(value);
      shifted = shifted || !ended_in_place(end, value);
      if (read == field::times_lost && midway) {
        midway();
        midway_reached = true;
      }
    }
  } catch (const Error& error) {
    // A quote that ran over lines may have eaten the rest of the record.
    if (!(shifted && error.kind() == ErrorKind::input_past_end) && !stops_short(error, too_few))
      throw;
  }
  record.values.resize(read);
  return !shifted;
}

// Reads into `record`, whose values keep their memory. The open file keeps
// the path.
void read_values(TextFiles& files, NamedPath path, int count, const Midway& midway, Short too_few,
                 RecordRead& record) {
  record.values.resize(static_cast<std::size_t>(count));
  record.more_follows = false;
  record.owner = FileOwner();
  record.write_refusal.reset();
  std::optional<InputFile> file(files.open_input(std::move(path)));
  bool midway_reached = false;
  if (!read_fields(*file, midway, too_few, record, midway_reached)) {
    NamedPath again = file->path();
    file.reset();
    file.emplace(files.open_input(std::move(again)));
    record.values = read_lines(*file, count, midway_reached ? Midway() : midway, too_few);
  }
  // Only a legacy read asks what follows: a record of the current layout
  // needs no more of its file.
  if (count == legacy_record_values)
    record.more_follows = !file->at_end();
  if (too_few == Short::counted) {
    record.owner = file->owner();
    record.write_refusal = files.write_refusal(file->path(), &*file);
  }
}

}  // namespace

bool passes_over(const Error& error) {
  switch (error.kind()) {
    case ErrorKind::file_not_found:
    case ErrorKind::path_not_found:
    case ErrorKind::access_denied:
    case ErrorKind::bad_file_name:
    case ErrorKind::input_past_end:
    case ErrorKind::text_too_long:
    case ErrorKind::overflow:
      return true;
    default:
      return false;
  }
}

std::vector<Text> read_record(TextFiles& files, const NamedPath& path, const Midway& midway) {
  RecordRead record;
  read_values(files, path, record_values, midway, Short::raises, record);
  return std::move(record.values);
}

RecordRead read_legacy_record(TextFiles& files, const NamedPath& path, const Midway& midway) {
  RecordRead record;
  read_values(files, path, legacy_record_values, midway, Short::raises, record);
  return record;
}

void look_at_record(TextFiles& files, NamedPath path, RecordRead& record) {
  read_values(files, std::move(path), record_values, {}, Short::counted, record);
}

void write_record(TextWriter& record, const std::vector<Text>& values, const Midway& midway) {
  if (values.size() != record_values)
    raise(ErrorKind::illegal_argument, "record of wrong size");
  for (int n = 0; n < record_values; ++n) {
    record.write_line(values[n]);
    if (n == field::times_lost && midway)
      midway();
  }
}

}  // namespace quibol
