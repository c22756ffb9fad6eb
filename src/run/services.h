// What lives for the whole run of an operation: the console, the text
// files, the host's file system, process environment and clock, and the
// report the run makes besides its screen.
#pragma once

#include "console/console.h"
#include "host/clock.h"
#include "host/file_system.h"
#include "host/process.h"
#include "run/report.h"
#include "textio/text_files.h"

namespace quibol {

struct Services {
  Services(Console& console, TextFiles& files, FileSystem& fs, ProcessEnvironment& processes,
           Clock& clock)
      : console(console), files(files), fs(fs), processes(processes), clock(clock) {}

  Console& console;
  TextFiles& files;
  FileSystem& fs;
  ProcessEnvironment& processes;
  Clock& clock;
  Report report;
};

}  // namespace quibol
