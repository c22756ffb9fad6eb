// quibol: the sysop's maintenance utility. Builds the host services and hands
// the command line to the start-up sequence.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "base/error.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "host/clock.h"
#include "host/file_system.h"
#include "host/keys.h"
#include "host/process.h"
#include "host/signal_ending.h"
#include "host/terminal.h"
#include "run/report.h"
#include "shell/shell.h"
#include "shell/switches.h"
#include "textio/dos_path.h"
#include "textio/text_files.h"

namespace {

using namespace quibol;

int run(const std::vector<std::string>& arguments, const std::string& speaker) {
  const auto fs = make_host_file_system();
  const auto processes = make_process_environment();
  const DosPaths paths(*fs, *processes);
  try {
    become_owner_of(".");
  } catch (const Error& error) {
    std::cerr << "quibol: " << error.detail() << '\n';
    return status_failed;
  }
  try {
    const auto clock = make_system_clock();
    const auto keys = make_stdin_source();
    Keyboard keyboard(*keys);
    std::unique_ptr<TerminalDevice> device = make_terminal_device(standard_output);
    const OutputKind stdout_kind = device->kind();
    const auto output = make_output(std::move(device));
    end_on_signals(standard_output, stdout_kind);

    Console console(*output, keyboard, *clock);
    TextFiles files(*fs, paths);
    Services run{console, files, *fs, *processes, *clock};

    const int status = run_quibol(run, arguments, program_switches());
    std::cerr << run.report.text() << std::flush;
    return status;
  } catch (const Error& error) {
    // The run could not even start: nothing of the board has changed.
    std::cerr << speaker << ": " << describe(error, paths) << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    std::cerr << speaker << ": " << describe(memory_failure(), paths) << '\n' << std::flush;
  }
  return status_failed;
}

}  // namespace

int main(int argc, char** argv) {
  end_every_failure_with_a_reason("quibol");
  const std::vector<std::string> arguments = program_arguments(argc, argv);
  const std::string speaker = speaker_of(arguments, program_switches());
  set_last_words_speaker(speaker);
  use_binary_standard_streams();
  // The screen and the report are written after the operation is done: a
  // reader that has gone changes nothing of its outcome or status.
  outlive_closed_outputs();
  return run(arguments, speaker);
}
