#include "faults/in_process.h"

#include <optional>

#include "host/file_system.h"
#include "host/process.h"
#include "shell/shell.h"
#include "shell/switches.h"
#include "support/fake_console.h"
#include "support/posix/scoped_environment.h"
#include "support/scoped_directory.h"
#include "textio/dos_path.h"
#include "textio/text_files.h"

namespace quibol {

namespace {

// Far more calls than any of the test installations needs.
constexpr std::size_t runaway_calls = 200000;

InProcessRun run(const InstallationTree& tree, const std::string& switch_text,
                 const std::string& keys, const std::vector<Fault>& faults,
                 std::optional<FaultOp> counted, int* count) {
  const ScopedDirectory home(tree.home());
  const ScopedEnvironment drive("QUIBOL_DRIVE_C", tree.drive().string());
  const ScopedEnvironment comspec("COMSPEC", QUIBOL_CMD_BINARY);

  const auto host = make_host_file_system();
  const auto processes = make_process_environment();
  FaultHost fs(*host, *processes);
  for (const Fault& fault : faults)
    fs.add_fault(fault);
  FakeConsole fake(keys);
  TextFiles files(fs, DosPaths(fs, fs));
  Services run(fake.console, files, fs, fs, fake.clock);

  InProcessRun result;
  fs.limit_calls(runaway_calls);
  try {
    result.status = run_quibol(run, {switch_text}, program_switches());
    result.report = run.report.text();
  } catch (const RunawayCalls&) {
    result.runaway = true;
  }
  for (int row = 1; row <= screen_rows; ++row)
    result.rows[row - 1] = trimmed_row(fake.console.screen(), row);
  result.files_closed = fs.open_files() == 0;
  result.journal = fs.journal_text();
  if (counted)
    *count = fs.count(*counted);
  return result;
}

}  // namespace

InProcessRun run_in_process(const InstallationTree& tree, const std::string& switch_text,
                            const std::string& keys, const std::vector<Fault>& faults) {
  return run(tree, switch_text, keys, faults, std::nullopt, nullptr);
}

int count_calls(const InstallationTree& tree, const std::string& switch_text,
                const std::string& keys, FaultOp op) {
  int count = 0;
  run(tree, switch_text, keys, {}, op, &count);
  return count;
}

std::string screen_text(const InProcessRun& run) {
  std::string text;
  for (const std::string& row : run.rows)
    text += row + "\n";
  return text;
}

}  // namespace quibol
