// quibol-check: what the next close will do, before the close. Run from the
// Wildcat home directory, as quibol is.
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "base/error.h"
#include "check/board_check.h"
#include "check/check_options.h"
#include "check/check_report.h"
#include "check/due_check.h"
#include "host/clock.h"
#include "host/file_system.h"
#include "host/process.h"
#include "host/terminal.h"
#include "run/report.h"
#include "textio/dos_path.h"

namespace {

using namespace quibol;

// The report, the one line of --due, or the bulletin, and the status.
int answer_for(const CheckOptions& options, FileSystem& fs, ProcessEnvironment& processes) {
  const auto clock = make_system_clock();
  if (options.answer == CheckAnswer::due) {
    const DueAnswer due = check_due(fs, processes, *clock);
    std::cout << due.line << '\n' << std::flush;
    return due.due ? 0 : 1;
  }
  const BoardCheck board = check_board(fs, processes, *clock, options.scope);
  if (options.answer == CheckAnswer::bulletin) {
    // Nothing of a bulletin the next close would not write.
    if (!board.closes_period) {
      std::cerr << "quibol-check: " << verdict_line(board) << '\n' << std::flush;
      return status_no_close;
    }
    std::cout << board.next_bulletin << std::flush;
  } else {
    std::cout << (options.json ? json_report(board, options.scope)
                               : text_report(board, options.scope))
              << std::flush;
  }
  return status_of(board);
}

// Every failure ends with a reason on standard error and status 3, as a
// board that cannot be checked does.
int run(const CheckOptions& options) {
  const auto fs = make_host_file_system();
  const auto processes = make_process_environment();
  const DosPaths paths(*fs, *processes);
  try {
    // As root, as the board's own user: the check sees what a close would.
    become_owner_of(".");
    return answer_for(options, *fs, *processes);
  } catch (const Error& error) {
    std::cerr << "quibol-check: " << describe_in_utf8(error, paths) << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "quibol-check: " << describe_in_utf8(memory_failure(), paths) << '\n';
  } catch (const std::exception& error) {
    std::cerr << "quibol-check: " << error.what() << '\n';
  }
  return status_no_close;
}

}  // namespace

int main(int argc, char** argv) {
  use_binary_standard_streams();
  // A report whose reader has gone is only lost: the status stays.
  outlive_closed_outputs();
  // A failure that cannot even be told as usual (the memory gone before an
  // exception could be made) still ends as a board that cannot be checked.
  end_every_failure_with_a_reason("quibol-check", status_no_close);
  const SmallProgram program = check_program();
  CheckOptions options;
  try {
    options = parse_check_options(program_arguments(argc, argv));
  } catch (const Error& error) {
    return refuse_command_line(program, error.detail(), std::cerr);
  }
  if (options.asked != ProgramQuery::none)
    return answer(program, options.asked, std::cout);
  return run(options);
}
