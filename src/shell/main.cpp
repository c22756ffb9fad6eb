// quibol: the sysop's maintenance utility. Builds the host services and hands
// the command line to the start-up sequence.
#include <iostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/keys.h"
#include "host/process.h"
#include "host/terminal.h"
#include "shell/shell.h"
#include "shell/switches.h"
#include "textio/dos_path.h"
#include "textio/files.h"

int main(int argc, char** argv) {
  using namespace quibol;
  const std::vector<std::string> arguments = program_arguments(argc, argv);
  use_binary_standard_streams();
  // The screen and the report are written after the operation is done: a
  // reader that has gone changes nothing of its outcome or status.
  outlive_closed_outputs();
  try {
    become_owner_of(".");
  } catch (const Error& error) {
    std::cerr << "quibol: " << error.detail() << '\n';
    return 1;
  }

  const OutputKind stdout_kind = output_kind(standard_output);
  const auto fs = make_host_file_system();
  const auto processes = make_process_environment();
  const auto clock = make_system_clock();
  const auto keys = make_stdin_source();
  Keyboard keyboard(*keys);
  const auto output = make_output(make_terminal_device(standard_output), stdout_kind);
  end_on_signals(standard_output, stdout_kind);

  Console console(*output, keyboard, *clock);
  Files files(*fs, DosPaths(*fs, *processes));
  Program program{console, files, *fs, *processes, *clock};

  const int status = run_quibol(program, arguments, program_switches());
  std::cerr << program.report.text() << std::flush;
  return status;
}
