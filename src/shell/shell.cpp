#include "shell/shell.h"

#include <array>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/upper_case.h"
#include "run/endings.h"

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

std::string speaker_of(const std::vector<std::string>& arguments,
                       const std::vector<Switch>& switches) {
  const Text tail = to_upper(command_tail(arguments));
  return choose(arguments, tail, switches) ? "quibol " + tail : "quibol";
}

int run_quibol(Program& program, const std::vector<std::string>& arguments,
               const std::vector<Switch>& switches) {
  const Text tail = to_upper(command_tail(arguments));
  const std::optional<Operation> chosen = choose(arguments, tail, switches);
  program.report.set_speaker(speaker_of(arguments, switches));
  if (!chosen)
    program.report.no_switch(arguments);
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
    } catch (const std::bad_alloc&) {
      end_on_failure(program, memory_failure());
    }
  } catch (const ProgramEnded&) {
  }
  for (const OwnerNotKept& lost : program.files.owners_not_kept())
    program.report.owner_not_kept(lost.dos_name, user_name(lost.user));
  program.console.finish();
  if (!program.report.empty())
    program.console.leave_room_below();
  return program.report.status();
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

}  // namespace quibol
