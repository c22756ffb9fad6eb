// Every read, write, open, sync, rename, unlink and directory read that the
// real quibol /R, /B and /U make, and the interpreter /U runs, failed in turn
// with EIO (and each write with ENOSPC as well), one fault a run; see
// sweep.h for what each run must leave. The sweep is cut into parts, by
// operation and family of syscalls, that ctest runs side by side; each part
// runs its cases side by side too. Each failing case is reported on its own:
// the process, the call, its number, the error, how the run ended and what
// it broke.
#include <algorithm>
#include <atomic>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_table.h"
#include "syscall_sweep/sweep.h"

namespace quibol::sweep {
namespace {

using case_table::PrintTo;

struct SweepPart {
  const char* what;
  Operation operation;
  std::vector<std::string> families;
  std::vector<std::string> errors;
};

const std::vector<std::string> eio = {"EIO"};
const std::vector<std::string> others = {"sync", "rename", "unlink", "directory"};

const std::vector<SweepPart> parts = {
    {"close_read", Operation::close, {"read"}, eio},
    {"close_write", Operation::close, {"write"}, {"EIO", "ENOSPC"}},
    {"close_open", Operation::close, {"open"}, eio},
    {"close_sync_rename_unlink_directory", Operation::close, others, eio},
    {"list_read", Operation::list, {"read"}, eio},
    {"list_write", Operation::list, {"write"}, {"EIO", "ENOSPC"}},
    {"list_open", Operation::list, {"open"}, eio},
    {"list_sync_rename_unlink_directory", Operation::list, others, eio},
    {"upgrade_read", Operation::upgrade, {"read"}, eio},
    // The upgrade writes each line of each record on its own: its writes
    // are most of the sweep, in two parts.
    {"upgrade_write_EIO", Operation::upgrade, {"write"}, eio},
    {"upgrade_write_ENOSPC", Operation::upgrade, {"write"}, {"ENOSPC"}},
    {"upgrade_open", Operation::upgrade, {"open"}, eio},
    {"upgrade_sync_rename_unlink_directory", Operation::upgrade, others, eio},
};

// How many runs go at once. The close and the list keep the processor
// busy; an upgrade waits out three seconds of pauses on its screens, so its
// runs go many at a time whatever the number of processors.
unsigned workers_for(Operation operation) {
  if (operation == Operation::upgrade)
    return 64;
  return std::max(4u, 2 * std::thread::hardware_concurrency());
}

std::vector<Outcome> run_all(const CleanRun& clean, const std::vector<Case>& cases) {
  std::vector<Outcome> outcomes(cases.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned count =
      std::min<unsigned>(workers_for(clean.operation), static_cast<unsigned>(cases.size()));
  for (unsigned n = 0; n < count; ++n) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < cases.size(); i = next++) {
        try {
          outcomes[i] = run_case(clean, cases[i]);
        } catch (const std::exception& error) {
          outcomes[i].problems.push_back(std::string("the case could not be run: ") + error.what());
        }
      }
    });
  }
  for (std::thread& worker : workers)
    worker.join();
  return outcomes;
}

class SyscallSweep : public ::testing::TestWithParam<SweepPart> {};

TEST_P(SyscallSweep, EachCallFailingLeavesTheBoardAsTheOperationAllows) {
  const SweepPart& part = GetParam();
  const CleanRun& clean = clean_run(part.operation);
  const std::vector<Case> cases = cases_of(clean, part.families, part.errors);
  ASSERT_FALSE(cases.empty()) << "the unfaulted run made no call of the part's families";
  const std::vector<Outcome> outcomes = run_all(clean, cases);
  std::size_t failing = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (outcomes[i].problems.empty())
      continue;
    ++failing;
    ADD_FAILURE() << name_of(part.operation) << ", " << describe(cases[i], outcomes[i]);
  }
  std::cout << part.what << ": " << cases.size() << " faulted runs, " << failing
            << " broke the operation's invariant\n";
}

INSTANTIATE_TEST_SUITE_P(Parts, SyscallSweep, ::testing::ValuesIn(parts), case_table::test_name);

// The sweep counts from each program's first own call: what comes before
// it is the loader's (the libraries it opens and reads, and its cache), and
// what comes after it the program's, the configuration among them.
TEST(SyscallSweepTrace, OwnCallsBeginWithTheProgramsFirstStep) {
  for (Operation operation : {Operation::close, Operation::list, Operation::upgrade}) {
    SCOPED_TRACE(name_of(operation));
    const CleanRun& clean = clean_run(operation);
    const std::vector<TracedCall>& quibol = clean.processes.front().own;
    EXPECT_TRUE(std::any_of(quibol.begin(), quibol.end(), [](const TracedCall& call) {
      return call.syscall == "openat" && call.line.find("\"QUIBOL.CFG\"") != std::string::npos;
    }));
    for (const TracedProcess& process : clean.processes) {
      EXPECT_FALSE(process.own.empty()) << process.label;
      for (const TracedCall& call : process.own) {
        EXPECT_EQ(call.line.find(".so"), std::string::npos) << process.label << ": " << call.line;
      }
    }
  }
  // /U's runs of the interpreter are traced too.
  EXPECT_GT(clean_run(Operation::upgrade).processes.size(), 1u);
}

// The program reads the index in 128-byte blocks: the board's fills more
// than two of them.
TEST(SyscallSweepBoard, TheIndexSpansSeveralBlocks) {
  const InstallationTree tree;
  build(site_of(Operation::close), tree, board_seeds());
  EXPECT_GT(tree.read_data("QUIBOL.IDX").size(), 2u * 128);
}

}  // namespace
}  // namespace quibol::sweep
