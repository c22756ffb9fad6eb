#include "ops/history.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace quibol {

namespace {

constexpr const char* header =
    "when,period,winner_id,winner_name,score,bulk_minutes,banked_before,banked_after,scored,"
    "passed_over";
constexpr std::size_t field_count = 10;

// A field as RFC 4180 writes it: in quotes, its quotes doubled, where it
// holds a separator, a quote or a line end.
Text csv_field(const Text& text) {
  if (text.find_first_of(",\"\r\n") == Text::npos)
    return text;
  Text quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + '"';
}

// The fields of a line; nothing where its quotes do not pair up.
std::optional<std::vector<Text>> csv_fields(std::string_view line) {
  std::vector<Text> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    Text& field = fields.back();
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      field += '"';
      ++i;
    } else if (c == '"' && (quoted || field.empty())) {
      // A quote opens a field only at its start, and closes it only before
      // a separator or the end of the line.
      if (quoted && i + 1 < line.size() && line[i + 1] != ',')
        return std::nullopt;
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else if (c == '"') {
      return std::nullopt;
    } else {
      field += c;
    }
  }
  if (quoted)
    return std::nullopt;
  return fields;
}

template <typename Number>
std::optional<Number> number_in(const Text& text) {
  Number number{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || stop != end)
    return std::nullopt;
  return number;
}

// 2027-01-03T00:05:12+01:00, each part of its own length.
std::optional<LocalTime> parse_time(const Text& text) {
  if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':')
    return std::nullopt;
  const auto part = [&](std::size_t at, std::size_t length) {
    return number_in<int>(text.substr(at, length));
  };
  const auto year = part(0, 4), month = part(5, 2), day = part(8, 2), hour = part(11, 2),
             minute = part(14, 2), second = part(17, 2), offset_hours = part(20, 2),
             offset_minutes = part(23, 2);
  if (!year || !month || !day || !hour || !minute || !second || !offset_hours || !offset_minutes)
    return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 59 || *offset_hours > 23 || *offset_minutes > 59)
    return std::nullopt;
  const int offset = (*offset_hours * 60 + *offset_minutes) * (text[19] == '-' ? -1 : 1);
  return LocalTime{{*year, *month, *day}, *hour, *minute, *second, offset};
}

}  // namespace

Text history_header() {
  return Text(header) + "\r\n";
}

Text history_time_text(const LocalTime& time) {
  const int offset =
      time.utc_offset_minutes < 0 ? -time.utc_offset_minutes : time.utc_offset_minutes;
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                time.date.year, time.date.month, time.date.day, time.hour, time.minute, time.second,
                time.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text.data();
}

Text history_line(const ClosedPeriod& closed) {
  const ClosedPeriod::Winner none;
  const ClosedPeriod::Winner& winner = closed.winner ? *closed.winner : none;
  const Text fields[field_count] = {history_time_text(closed.when),
                                    closed.period,
                                    winner.id,
                                    winner.name,
                                    winner.score,
                                    closed.bulk_minutes,
                                    winner.banked_before,
                                    winner.banked_after,
                                    std::to_string(closed.scored),
                                    std::to_string(closed.passed_over)};
  Text line = csv_field(fields[0]);
  for (std::size_t i = 1; i < field_count; ++i)
    line += "," + csv_field(fields[i]);
  return line + "\r\n";
}

std::optional<ClosedPeriod> parse_history_line(std::string_view line) {
  const std::optional<std::vector<Text>> fields = csv_fields(line);
  if (!fields || fields->size() != field_count)
    return std::nullopt;
  const std::vector<Text>& f = *fields;
  ClosedPeriod closed;
  const std::optional<LocalTime> when = parse_time(f[0]);
  const auto scored = number_in<std::uint64_t>(f[8]);
  const auto passed_over = number_in<std::uint64_t>(f[9]);
  if (!when || f[1].empty() || !scored || !passed_over)
    return std::nullopt;
  closed.when = *when;
  closed.period = f[1];
  if (!f[2].empty())
    closed.winner = ClosedPeriod::Winner{f[2], f[3], f[4], f[6], f[7]};
  closed.bulk_minutes = f[5];
  closed.scored = *scored;
  closed.passed_over = *passed_over;
  return closed;
}

void stage_history(CloseTransaction& close, const NamedPath& history, const ClosedPeriod& closed) {
  StagedFile file = close.stage_append(history);
  if (file.kept_tail().empty())
    file.write_text(history_header());
  else if (file.kept_tail() != "\r\n")
    file.write_line_end();
  file.write_text(history_line(closed));
  file.finish();
}

}  // namespace quibol
