// quibol-cmd: the DOS-compatible command interpreter to name in COMSPEC.
//
// A first argument that begins with "--" is an option of the program itself,
// as the host's command lines have them ("--" alone ends the options);
// anything else is the command line QUIBOL hands over, which never begins so.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/interpreter.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/process.h"

namespace {

constexpr const char* help =
    "       quibol-cmd --help | --version\n"
    "The DOS command interpreter for COMSPEC to name. It carries out the commands\n"
    "QUIBOL hands it and refuses everything else; nothing goes to a host shell:\n"
    "  DIR <path> [> <file> | >> <file>]  one directory in the MS-DOS 6.22 layout\n"
    "  IF [NOT] EXIST <file> <command>    the command when the file exists (or not)\n"
    "  DEL <pattern>, ERASE <pattern>     deletes files; * and ? in the last name\n"
    "Paths are DOS paths; QUIBOL_DRIVE_X names the host directory of drive X:.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the program's version and exit\n";

constexpr int wrong_command_line = 2;

}  // namespace

int main(int argc, char** argv) {
  quibol::use_binary_standard_streams();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front().starts_with("--")) {
    const std::string option = arguments.front();
    if (option == "--help") {
      std::cout << quibol::interpreter_usage << '\n' << help;
      return 0;
    }
    if (option == "--version") {
      std::cout << "quibol-cmd " << QUIBOL_VERSION << '\n';
      return 0;
    }
    if (option != "--") {
      std::cerr << "quibol-cmd: unknown option " << option << " (" << quibol::interpreter_usage
                << ")\n";
      return wrong_command_line;
    }
    arguments.erase(arguments.begin());
  }
  const auto fs = quibol::make_host_file_system();
  const auto processes = quibol::make_process_environment();
  const auto clock = quibol::make_system_clock();
  return quibol::run_interpreter(*fs, *processes, *clock, arguments, std::cout, std::cerr);
}
