// The single-syscall failure sweep of the real programs: quibol /R, /B and /U
// (and the interpreter /U runs) over a board of 40 players, run once without
// a fault and traced, then once for each call of the swept families that the
// programs make themselves, that call failing. After each run the board must
// be as the operation allows:
//   /R ends 0 only with the whole close, byte for byte as the unfaulted run
//      leaves the board; otherwise it ends 1 with a reason on standard error,
//      and once the next run has looked (/B) the board is as before the close
//      or as after it.
//   /B changes no file but PLAYERS.LST and ends 0 only with the whole list.
//   /U leaves each record old or converted, whole, QUIBOL.CFG old or new and
//      the index as before or as the unfaulted rebuild makes it, and ends 0
//      only with every record converted and the index rebuilt.
// Every run ends, with status 0 or 1, and 1 comes with a reason.
#pragma once

#include <string>
#include <vector>

#include "faults/sites.h"
#include "support/posix/pty_terminal.h"
#include "syscall_sweep/trace.h"

namespace quibol::sweep {

enum class Operation { close, list, upgrade };

const char* name_of(Operation operation);
Site site_of(Operation operation);

// The players of every board: ids of five digits, so that the index spans
// three of the 128-byte blocks the program reads.
const std::vector<int>& board_seeds();

// A process of a run: quibol itself, or one run of the interpreter it starts.
struct TracedProcess {
  int interpreter_run = 0;  // 0 for quibol; 1 for the first interpreter run
  std::string label;
  std::vector<TracedCall> own;  // the calls it made itself
  bool alone = true;            // it started no other process
};

// A run without faults: the board before and after it, and each process.
struct CleanRun {
  Operation operation;
  Snapshot before;
  Snapshot after;
  std::vector<TracedProcess> processes;
};
// Run once for each operation; raises std::runtime_error when the run does
// not end as the operation does without faults.
const CleanRun& clean_run(Operation operation);

// One call of a process failed with one error.
struct Case {
  Operation operation;
  const TracedProcess* process;
  TracedCall call;
  int own_nth;  // of the calls of its syscall that the program made itself
  std::string error;
};
// Every own call of the processes of the clean run whose syscall is in one
// of the families, with each error.
std::vector<Case> cases_of(const CleanRun& clean, const std::vector<std::string>& families,
                           const std::vector<std::string>& errors);

struct Outcome {
  PipedRun run;
  std::string failed_call;            // as the faulted run's strace logged it
  std::vector<std::string> problems;  // what the run broke; empty when nothing
};
// Runs the case on a fresh board and checks what it left.
Outcome run_case(const CleanRun& clean, const Case& c);

// The case and what it broke, for the report of a failing case.
std::string describe(const Case& c, const Outcome& outcome);

}  // namespace quibol::sweep
