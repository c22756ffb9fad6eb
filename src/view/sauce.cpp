#include "view/sauce.h"

#include <algorithm>
#include <cstdio>

namespace quibol {

namespace {

constexpr char end_of_file = 26;
constexpr unsigned char character_data = 1;
constexpr unsigned char ansi_file = 1;

// A text field: its characters, then blanks to its width.
void put_text(std::string& out, const Text& text, std::size_t width) {
  const Text cut = text.substr(0, width);
  out += cut;
  out.append(width - cut.size(), ' ');
}

// Little-endian, as the record keeps its numbers.
void put_number(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string sauce_trailer(const SauceRecord& record) {
  std::string out(1, end_of_file);
  out += "SAUCE00";
  put_text(out, record.title, 35);
  put_text(out, record.author, 20);
  put_text(out, "", 20);  // the group
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", record.date.year % 10000, record.date.month,
                record.date.day);
  out += date;
  // A file too large for the field tells no size.
  put_number(out, record.file_size > 0xFFFFFFFFu ? 0 : record.file_size, 4);
  put_number(out, character_data, 1);
  put_number(out, ansi_file, 1);
  put_number(out, static_cast<std::uint64_t>(record.width), 2);
  put_number(out, static_cast<std::uint64_t>(std::min(record.lines, 0xFFFF)), 2);
  put_number(out, 0, 2);  // nothing more of the type to tell
  put_number(out, 0, 2);
  put_number(out, 0, 1);  // no comment lines
  put_number(out, 0, 1);  // the flags: blinking as the PC's text mode has it
  const Text font = record.font.substr(0, 21);
  out += font;
  out.append(22 - font.size(), '\0');
  return out;
}

}  // namespace quibol
