#include "run/endings.h"

#include <stdexcept>

namespace quibol {

Text stage_message(Stage stage) {
  switch (stage) {
    case Stage::upgrade_config:
      return "QUIBOL.CFG was not found!";
    case Stage::upgrade_listing:
      return "QUIBOL.TMP was not found!";
    case Stage::close_setup:
      return "Unknown Error after Setup!";
    case Stage::close_config:
      return "*ERROR* No QUIBOL.CFG or you need to use the /U option!";
    case Stage::none:
    case Stage::close_players:
    case Stage::upgrade_records:
    case Stage::install_files:
      break;
  }
  return {};
}

ResumePoint handle_error(Program& program, const Error& error) {
  switch (program.stage) {
    case Stage::close_players:
      return ResumePoint::period_close_loop;
    case Stage::upgrade_records:
      return ResumePoint::upgrade_loop;
    case Stage::install_files:
      return ResumePoint::install_after_directory;
    case Stage::none:
    case Stage::upgrade_config:
    case Stage::upgrade_listing:
    case Stage::close_setup:
    case Stage::close_config:
      break;
  }
  program.error_message = stage_message(program.stage);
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

void end_on_failure(Program& program, const Error& error) {
  fail_with_message(program, stage_message(program.stage), error);
}

void end_program(Program& program) {
  program.files.close_all();
  throw ProgramEnded{};
}

}  // namespace quibol
