// What lives for the whole run: the console, the numbered files, the host's
// files, process environment and clock, the stage code that tells the error
// handler what a failure means at this point of the running operation, and
// the report the run makes besides its screen.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/process.h"
#include "run/report.h"
#include "textio/files.h"
#include "textio/text.h"

namespace quibol {

// The stage codes the operations set before their risky steps; the error
// handler looks at nothing else.
enum class Stage : std::int16_t {
  none = 0,             // program start: the players list, the wizard's questions
  upgrade_config = 1,   // "QUIBOL.CFG was not found!"
  upgrade_listing = 2,  // "QUIBOL.TMP was not found!"
  close_setup = 3,      // "Unknown Error after Setup!"
  close_players = 4,    // resume at the period close's end-of-index test
  upgrade_records = 5,  // resume at the upgrade's end-of-index test
  install_files = 6,    // resume after the wizard's directory creation
  close_config = 7,     // "*ERROR* No QUIBOL.CFG or you need to use the /U option!"
};

struct Program {
  Program(Console& console, Files& files, FileSystem& fs, ProcessEnvironment& processes,
          Clock& clock)
      : console(console), files(files), fs(fs), processes(processes), clock(clock) {}

  Console& console;
  Files& files;
  FileSystem& fs;
  ProcessEnvironment& processes;
  Clock& clock;
  Stage stage = Stage::none;
  Text error_message;
  Report report;
};

// Thrown to end the program once its files are closed; the start-up sequence
// catches it and returns the report's exit status.
struct ProgramEnded {};

}  // namespace quibol
