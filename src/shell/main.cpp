// quibol: the sysop's maintenance utility. Builds the host services and hands
// the command line to the start-up sequence.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/clock.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/terminal.h"
#include "shell/shell.h"
#include "shell/switches.h"
#include "textio/dos_path.h"
#include "textio/error.h"
#include "textio/files.h"
#include "textio/host.h"

int main(int argc, char** argv) {
  using namespace quibol;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    become_owner_of(".");
  } catch (const Error& error) {
    std::cerr << "quibol: " << error.detail() << '\n';
    return 1;
  }

  const OutputKind stdout_kind = output_kind(STDOUT_FILENO);
  auto fs = make_host_file_system();
  auto clock = make_system_clock();
  auto keys = make_stdin_source();
  Keyboard keyboard(*keys);
  auto output = make_output(STDOUT_FILENO, stdout_kind);
  end_on_signals(stdout_kind == OutputKind::screen ? STDOUT_FILENO : -1);

  Console console(*output, keyboard, *clock);
  Files files(*fs, DosPaths(*fs));
  Program program{console, files, *fs, *clock};

  const int status = run_quibol(program, arguments, program_switches());
  std::cerr << program.report.text() << std::flush;
  return status;
}
