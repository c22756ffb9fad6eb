// QUIBOL.CFG as the program writes it for its six values: what the tests
// expect a written configuration to be, and how their installations and the
// benchmark's start.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quibol {

// The 17 lines: the six values, the two reserved values, an empty line and
// the comments.
inline std::vector<std::string> config_file_lines(const std::array<std::string, 6>& values) {
  std::vector<std::string> lines(values.begin(), values.end());
  for (const char* line : {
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
       })
    lines.emplace_back(line);
  return lines;
}

// The same as bytes, every line ended by CR LF.
inline std::string config_file(const std::array<std::string, 6>& values) {
  std::string file;
  for (const std::string& line : config_file_lines(values))
    file += line + "\r\n";
  return file;
}

}  // namespace quibol
