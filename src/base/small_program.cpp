/*
 * Turns one argument into a query, answers it on one stream or refuses the command line on
 * another, and hands back the exit status without exiting.
 */
#include "base/small_program.h"

#include <ostream>

namespace quibol {

ProgramQuery program_query(const std::string& argument) {
  if (argument == "--help" || argument == "/?")
    return ProgramQuery::help;
  if (argument == "--version")
    return ProgramQuery::version;
  return ProgramQuery::none;
}

int answer(const SmallProgram& program, ProgramQuery query, std::ostream& out) {
  // Anything but help prints the version, even none, so rule out none before calling.
  if (query == ProgramQuery::help) {
    out << program.usage << '\n' << program.help;
  } else {
    out << program.name << ' ' << QUIBOL_VERSION << '\n';
  }
  out.flush();
  return 0;
}

int refuse_command_line(const SmallProgram& program, const std::string& why, std::ostream& err) {
  err << program.name << ": " << why << " (" << program.usage << ")\n";
  err.flush();
  return wrong_command_line;
}

}  // namespace quibol
