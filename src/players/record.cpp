#include "players/record.h"

#include <algorithm>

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
// input-past-end of the file layer, or, for a look that only counts them,
// with the values there are.
enum class Short { raises, counted };

bool stops_short(const Error& error, Short too_few) {
  return too_few == Short::counted && error.kind() == ErrorKind::input_past_end;
}

// The line-by-line reading of a record whose fields would have shifted.
// `midway` is the call the field reading did not reach yet, if any.
std::vector<Text> read_lines(Files& files, int file_number, const Text& path, int count,
                             const Midway& midway, Short too_few) {
  files.close_file(file_number);
  files.open_file(file_number, path, FileMode::input);
  std::vector<Text> values;
  try {
    for (int n = 0; n < count; ++n) {
      values.push_back(without_leading_blanks(files.read_line(file_number)));
      if (n == field::times_lost && midway)
        midway();
    }
  } catch (const Error& error) {
    if (!stops_short(error, too_few))
      throw;
  }
  return values;
}

// Reads into `record`, whose values keep their room.
void read_values(Files& files, int file_number, const Text& path, int count, const Midway& midway,
                 Short too_few, RecordRead& record) {
  record.values.resize(static_cast<std::size_t>(count));
  record.more_follows = false;
  record.owner = FileOwner();
  files.open_file(file_number, path, FileMode::input);
  bool shifted = false;
  bool midway_reached = false;
  std::size_t read = 0;
  try {
    for (; read < record.values.size(); ++read) {
      Text& value = record.values[read];
      const FieldEnd end = files.read_field(file_number, value);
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
  if (shifted) {
    record.values =
        read_lines(files, file_number, path, count, midway_reached ? Midway() : midway, too_few);
  }
  // Only a legacy read asks what follows: a record of the current layout
  // needs no more of its file.
  if (count == legacy_record_values)
    record.more_follows = !files.at_end(file_number);
  if (too_few == Short::counted)
    record.owner = files.owner_of(file_number);
  files.close_file(file_number);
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

Text record_path(const Text& data_directory, const Text& id) {
  if (!names_a_record(id))
    raise(Error(ErrorKind::file_not_found, "player id " + id)
              .because("not the name of a player record"));
  return join(data_directory, record_file_name(id));
}

std::vector<Text> read_record(Files& files, int file_number, const Text& path,
                              const Midway& midway) {
  RecordRead record;
  read_values(files, file_number, path, record_values, midway, Short::raises, record);
  return std::move(record.values);
}

RecordRead read_legacy_record(Files& files, int file_number, const Text& path,
                              const Midway& midway) {
  RecordRead record;
  read_values(files, file_number, path, legacy_record_values, midway, Short::raises, record);
  return record;
}

void look_at_record(Files& files, int file_number, const Text& path, RecordRead& record) {
  read_values(files, file_number, path, record_values, {}, Short::counted, record);
}

void write_record(Files& files, int file_number, const Text& path, const std::vector<Text>& values,
                  const Midway& midway) {
  if (values.size() != record_values)
    raise(ErrorKind::illegal_argument, "record of wrong size");
  files.open_file(file_number, path, FileMode::replace);
  for (int n = 0; n < record_values; ++n) {
    files.write_text(file_number, values[n]);
    files.write_line_end(file_number);
    if (n == field::times_lost && midway)
      midway();
  }
  files.close_file(file_number);
}

}  // namespace quibol
