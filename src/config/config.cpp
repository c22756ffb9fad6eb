#include "config/config.h"

#include <array>
#include <optional>

#include "base/error.h"
#include "textio/board_paths.h"

namespace quibol {

namespace {

// Lines 7 to 17: the reserved lines, an empty line and the comments.
constexpr std::array<const char*, 11> fixed_lines = {
    "0",
    "0",
    "",
    "' Line 1 Full path to QUIBOL DIR Ie C:\\WILDCAT\\QUIBOL\\",
    "' Line 2 Max. amount of time to be banked.",
    "' Line 3 To use or not to use the TimeBank either Y or N",
    "' Line 4 To use or not to use the Winning of bulk time.",
    "' Line 5 How much bulk time you will let a user win.",
    "' Line 6 Weekly, Monthly or None [W/M/N] must be one or the other.",
    "' Line 7 Reserved for Future use.",
    "' Line 8 Reserved for Future use.",
};

// The value lines in file order.
constexpr std::array<Text Config::*, 6> value_lines = {
    &Config::data_directory, &Config::bank_limit, &Config::bank_flag,
    &Config::bulk_flag,      &Config::bulk_time,  &Config::period,
};

}  // namespace

Config read_config(TextFiles& files, int line_count) {
  if (line_count < 0 || line_count > static_cast<int>(value_lines.size())) {
    raise(ErrorKind::illegal_argument, "configuration line count");
  }
  std::optional<InputFile> file;
  try {
    file.emplace(files.open_input(config_path(files)));
  } catch (Error& error) {
    if (error.kind() == ErrorKind::file_not_found)
      error.advising("is this the Wildcat home directory?");
    throw;
  }
  Config config;
  for (int line = 0; line < line_count; ++line)
    config.*value_lines[line] = file->read_line();
  return config;
}

void write_config(TextFiles& files, const Config& config) {
  Replacement file = files.replace(config_path(files));
  for (Text Config::*value : value_lines)
    file.write_line(config.*value);
  for (const char* line : fixed_lines)
    file.write_line(line);
  file.commit();
}

}  // namespace quibol
