// quibol-cmd: the DOS-compatible command interpreter that quibol /U runs.
//
// A first argument that begins with "--" is an option of the program itself,
// as the host's command lines have them ("--" alone ends the options), and
// "/?" alone asks for the help, as it does of a DOS program; anything else
// is the command line QUIBOL hands over, which never begins so.
#include <iostream>
#include <string>
#include <vector>

#include "base/small_program.h"
#include "cmd/interpreter.h"
#include "host/clock.h"
#include "host/file_system.h"
#include "host/process.h"

namespace {

// How quibol finds the interpreter is the one thing the hosts tell apart.
std::string help() {
  return std::string(
             "       quibol-cmd --help | /? | --version\n"
             "The DOS command interpreter that quibol /U runs: the program QUIBOL_COMSPEC\n"
             "names, or else ") +
         quibol::default_interpreter_in_words() +
         ".\n"
         "It carries out the commands QUIBOL hands it and refuses everything else;\n"
         "nothing goes to a host shell:\n"
         "  DIR <path> [> <file> | >> <file>]  one directory in the MS-DOS 6.22 layout\n"
         "  IF [NOT] EXIST <file> <command>    the command when the file exists (or not)\n"
         "  DEL <pattern>, ERASE <pattern>     deletes files; * and ? in the last name\n"
         "Paths are DOS paths, in double quotes when they hold a blank (\"C:\\My BBS\");\n"
         "QUIBOL_DRIVE_X names the host directory of drive X:.\n"
         "\n"
         "  --help, /?  show this help and exit\n"
         "  --version   show the program's version and exit\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quibol;
  use_binary_standard_streams();
  const SmallProgram program{"quibol-cmd", interpreter_usage, help()};
  std::vector<std::string> arguments = program_arguments(argc, argv);
  if (!arguments.empty()) {
    const std::string first = arguments.front();
    const bool option = first.starts_with("--");
    const ProgramQuery query = program_query(first);
    if (query != ProgramQuery::none && (option || arguments.size() == 1))
      return answer(program, query, std::cout);
    if (option) {
      if (first != "--")
        return refuse_command_line(program, "unknown option " + first, std::cerr);
      arguments.erase(arguments.begin());
    }
  }
  const auto fs = make_host_file_system();
  const auto processes = make_process_environment();
  const auto clock = make_system_clock();
  return run_interpreter(*fs, *processes, *clock, arguments, std::cout, std::cerr);
}
