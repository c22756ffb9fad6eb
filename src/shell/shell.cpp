#include "shell/shell.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "base/upper_case.h"

namespace quibol {

namespace {

constexpr const char* banner_name = "                             QUIBOL.EXE v2.0";
constexpr const char* banner_notice =
    "                   A sysop's maintenance utility, shared freely";

constexpr std::array<const char*, 18> help_lines = {
    "Command line switches are:",
    "",
    "/?    For this screen.",
    "",
    "/R    Reset Users Lotto Stats. Does not effect banked time.",
    "      Creats a @ CODE winners bulletin called QUIBOL.BUL",
    "",
    "/U    Upgrade to version 2.0 from 1.4 down.",
    "",
    "/N    New Instalation. Use this option for new instalations only!",
    "",
    "/B    Build Users's List for LISTing with file brouser.",
    "      This option will build a file called PLAYERS.LST",
    "      in the QUIBOL DIR which will have the stats for",
    "      ALL players. This option should be used any time",
    "      you want to see who is palying. After the File is",
    "      updated you may list it to see the full stats of",
    "      all players.",
};

void show_banner(Console& console) {
  console.clear_screen();
  console.move_cursor(10, 1);
  console.print_text(banner_name);
  console.end_line();
  console.print_text(banner_notice);
  console.end_line();
  // An operation may work a long while before its first wait: the sysop
  // sees at once that the program runs.
  console.show_now();
}

// A single argument selects a switch, "/?" the help screen; no argument or
// several never do. Nothing when the tail is no switch.
std::optional<Operation> choose(const std::vector<std::string>& arguments, const Text& tail,
                                const std::vector<Switch>& switches) {
  if (arguments.size() != 1)
    return std::nullopt;
  if (tail == "/?")
    return show_help;
  for (const Switch& candidate : switches) {
    if (tail == candidate.text)
      return candidate.operation;
  }
  return std::nullopt;
}

}  // namespace

int run_quibol(Program& program, const std::vector<std::string>& arguments,
               const std::vector<Switch>& switches) {
  const Text tail = to_upper(command_tail(arguments));
  const std::optional<Operation> chosen = choose(arguments, tail, switches);
  if (chosen) {
    program.report.set_speaker("quibol " + tail);
  } else {
    program.report.no_switch(arguments);
  }
  // A tail that is no switch shows the help screen too.
  const Operation operation = chosen.value_or(show_help);
  try {
    show_banner(program.console);
    try {
      operation(program);
    } catch (const Error& error) {
      // A failure no resume point of the operation took: the stage decides.
      handle_error(program, error);
      throw std::logic_error("a resuming stage reached the start-up sequence");
    }
  } catch (const ProgramEnded&) {
  }
  program.console.finish();
  if (!program.report.empty())
    program.console.leave_room_below();
  return program.report.status();
}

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

void show_help(Program& program) {
  Console& console = program.console;
  console.set_colour(7, 0);
  console.clear_screen();
  for (const char* line : help_lines) {
    console.print_text(line);
    console.end_line();
  }
  end_program(program);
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
