#include "shell/shell.h"

#include <array>
#include <new>
#include <optional>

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

std::string speaker_of(const std::vector<std::string>& arguments,
                       const std::vector<Switch>& switches) {
  const Text tail = to_upper(command_tail(arguments));
  return choose(arguments, tail, switches) ? "quibol " + tail : "quibol";
}

namespace {

// The final message alone on a screen cleared in light grey on black.
void show_ending(Console& console, const Ending& ending) {
  if (ending.row == 0)
    return;
  console.set_colour(7, 0);
  console.clear_screen();
  console.move_cursor(ending.row, 1);
  console.print_text(ending.message);
  console.end_line();
}

// Every step of an operation says what its failure means; one that gets
// past them all (memory that ran out between two steps) ends the run on the
// empty screen of a failure nobody named.
Ending run_operation(Operation operation, Services& run) {
  Ending ending;
  if (const std::optional<Error> failed = failure_of([&] { ending = operation(run); }))
    return Ending::failed(11, "", *failed);
  return ending;
}

}  // namespace

int run_quibol(Services& run, const std::vector<std::string>& arguments,
               const std::vector<Switch>& switches) {
  const Text tail = to_upper(command_tail(arguments));
  const std::optional<Operation> chosen = choose(arguments, tail, switches);
  run.report.set_speaker(speaker_of(arguments, switches));
  show_banner(run.console);
  // A tail that is no switch shows the help screen too.
  const Ending ending = run_operation(chosen.value_or(show_help), run);
  show_ending(run.console, ending);
  if (ending.failure)
    run.report.failed(*ending.failure, run.files.paths());
  if (!chosen)
    run.report.no_switch(arguments);
  for (const OwnerNotKept& lost : run.files.owners_not_kept())
    run.report.owner_not_kept(lost.file.text(), run.processes.user_name(lost.user));
  run.console.finish();
  if (!run.report.empty())
    run.console.leave_room_below();
  return chosen ? ending.status : status_no_switch;
}

Ending show_help(Services& run) {
  Console& console = run.console;
  console.set_colour(7, 0);
  console.clear_screen();
  for (const char* line : help_lines) {
    console.print_text(line);
    console.end_line();
  }
  return Ending::as_shown();
}

}  // namespace quibol
