// quibol-check: the board's health and this period's standings, before the
// close. Run from the Wildcat home directory, as quibol is.
#include <iostream>
#include <string>

#include "base/error.h"
#include "check/board_check.h"
#include "check/check_options.h"
#include "check/check_report.h"
#include "host/file_system.h"
#include "host/process.h"
#include "run/report.h"
#include "textio/dos_path.h"

int main(int argc, char** argv) {
  using namespace quibol;
  use_binary_standard_streams();
  // A report whose reader has gone is only lost: the status stays.
  outlive_closed_outputs();
  const SmallProgram program = check_program();
  CheckOptions options;
  try {
    options = parse_check_options(program_arguments(argc, argv));
  } catch (const Error& error) {
    return refuse_command_line(program, error.detail(), std::cerr);
  }
  if (options.asked != ProgramQuery::none)
    return answer(program, options.asked, std::cout);

  const auto fs = make_host_file_system();
  const auto processes = make_process_environment();
  try {
    // As root, as the board's own user: the check sees what a close would.
    become_owner_of(".");
    const BoardCheck board = check_board(*fs, *processes, options.scope);
    std::cout << (options.json ? json_report(board) : text_report(board, options.scope))
              << std::flush;
    return board.findings.empty() ? 0 : 1;
  } catch (const Error& error) {
    std::cerr << "quibol-check: " << describe_in_utf8(error, DosPaths(*fs, *processes)) << '\n';
    return 1;
  }
}
