// quibol: the sysop's maintenance utility. Builds the host services and hands
// the command line to the start-up sequence.
#include <csignal>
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
#include "textio/files.h"
#include "textio/host.h"

namespace {

bool output_is_terminal = false;

// A signal ends the run at once; the terminal is given back first so the
// sysop's shell is usable.
extern "C" void end_on_signal(int signal_number) {
  if (output_is_terminal)
    quibol::restore_tty_output_from_signal(STDOUT_FILENO);
  quibol::restore_tty_input_from_signal();
  _exit(128 + signal_number);
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quibol;
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  output_is_terminal = isatty(STDOUT_FILENO) == 1;
  auto fs = make_host_file_system();
  auto clock = make_system_clock();
  auto keys = make_stdin_source();
  Keyboard keyboard(*keys);
  auto output =
      output_is_terminal ? make_tty_output(STDOUT_FILENO) : make_plain_output(STDOUT_FILENO);
  install_signal_handlers();

  Console console(*output, keyboard, *clock);
  Files files(*fs, DosPaths(*fs));
  Program program{console, files, *fs, *clock};

  return run_quibol(program, arguments, program_switches());
}
