#include "run/endings.h"

#include <stdexcept>

namespace quibol {

ResumePoint handle_error(Program& program, const Error& error) {
  switch (program.stage) {
    case Stage::upgrade_config:
      program.error_message = "QUIBOL.CFG was not found!";
      break;
    case Stage::upgrade_listing:
      program.error_message = "QUIBOL.TMP was not found!";
      break;
    case Stage::close_setup:
      program.error_message = "Unknown Error after Setup!";
      break;
    case Stage::close_players:
      return ResumePoint::period_close_loop;
    case Stage::upgrade_records:
      return ResumePoint::upgrade_loop;
    case Stage::install_files:
      return ResumePoint::install_after_directory;
    case Stage::close_config:
      program.error_message = "*ERROR* No QUIBOL.CFG or you need to use the /U option!";
      break;
    case Stage::none:
      break;
  }
  fail_with_message(program, program.error_message, error);
}

void resume_here(Program& program, const Error& error, ResumePoint here) {
  if (handle_error(program, error) != here) {
    throw std::logic_error("failure resumed at the wrong point");
  }
}

void done_exit(Program& program) {
  program.files.close_all();
  Console& console = program.console;
  console.set_colour(7, 0);
  console.clear_screen();
  console.move_cursor(1, 1);
  console.print_text("Done!");
  console.end_line();
  end_program(program);
}

void end_with_message(Program& program, const Text& message) {
  Console& console = program.console;
  console.set_colour(7, 0);
  console.clear_screen();
  console.move_cursor(11, 1);
  console.print_text(message);
  console.end_line();
  end_program(program);
}

void fail_with_message(Program& program, const Text& message, const Error& error) {
  program.report.failed(error, program.files.paths());
  end_with_message(program, message);
}

void end_program(Program& program) {
  program.files.close_all();
  throw ProgramEnded{};
}

}  // namespace quibol
