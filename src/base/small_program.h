// The command line that the small programs (quibol-cmd, quibol-view) share
// with the host's own programs: --help, or /? as DOS programs have it, shows
// the usage and the help on standard output, and --version the program's
// name and version, both ending with status 0; a command line the program
// cannot take is told in one line on standard error, with the usage, and
// ends with status 2.
#pragma once

#include <iosfwd>
#include <string>

namespace quibol {

struct SmallProgram {
  const char* name;   // as its messages begin: "quibol-view"
  const char* usage;  // "Usage: quibol-view ...", the first line of its help
  std::string help;   // the rest of its help, every line ended by a newline
};

// What an argument asks of the program itself. A command line that asks for
// both shows the help.
enum class ProgramQuery { none, version, help };

ProgramQuery program_query(const std::string& argument);

// Shows what the query (help or version) asks for on `out`; returns the exit
// status.
int answer(const SmallProgram& program, ProgramQuery query, std::ostream& out);

inline constexpr int wrong_command_line = 2;

// "NAME: WHY (USAGE)" on `err`; returns wrong_command_line.
int refuse_command_line(const SmallProgram& program, const std::string& why, std::ostream& err);

}  // namespace quibol
