#include "check/check_options.h"

#include <algorithm>

#include "base/error.h"

namespace quibol {

SmallProgram check_program() {
  return {"quibol-check", "Usage: quibol-check [--json] [--all | --top N] [--history N]",
          "       quibol-check --due | --bulletin\n"
          "       quibol-check --help | /? | --version\n"
          "Tells, from the Wildcat home directory, what the next quibol /R will do and what\n"
          "needs the sysop's hand first. The report opens with its verdict, whether the next\n"
          "/R closes the period, then the configuration, the players ranked as /R ranks them\n"
          "with the winner and the award, and every finding (a player /R would pass over, a\n"
          "record it cannot reset, an index that lost its entries, a close a stopped run\n"
          "left), and the last close QUIBOL.HIS remembers. It changes nothing on the board\n"
          "and never takes the lock of a close.\n"
          "Exit status: 0 for no finding, 1 for findings when the next /R still closes the\n"
          "period, 3 when it would not or the board cannot be checked, 2 for a wrong command\n"
          "line. With --due: 0 when a close is due, 1 when it is not, 3 as above.\n"
          "\n"
          "  --all         rank every player (the first 10 without it)\n"
          "  --top N       rank the first N players\n"
          "  --history N   show the last N closes of QUIBOL.HIS too\n"
          "  --json        one JSON document on standard output instead of the report\n"
          "  --due         say in one line whether a close is due: the last close of\n"
          "                QUIBOL.HIS is 6 days old for a weekly game, 27 for a monthly one\n"
          "  --bulletin    write the QUIBOL.BUL the next /R would write, today's date in it\n"
          "  --help, /?    show this help and exit\n"
          "  --version     show the program's version and exit\n"};
}

namespace {

std::size_t count_of(const std::string& option, const std::string& text, const char* what) {
  const bool digits =
      !text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoul(text) == 0)
    raise(ErrorKind::illegal_argument, option + " needs a number of " + what + " from 1");
  return std::stoul(text);
}

// What the options given so far make of the command line: --due and
// --bulletin stand alone.
struct Given {
  bool top = false;
  bool history = false;
  bool answer = false;
};

void refuse_mixed(const CheckOptions& options, const Given& given) {
  if (given.top && options.scope.all)
    raise(ErrorKind::illegal_argument, "--all and --top exclude each other");
  if (options.answer == CheckAnswer::report)
    return;
  const char* alone = options.answer == CheckAnswer::due ? "--due" : "--bulletin";
  if (options.json || options.scope.all || given.top || given.history)
    raise(ErrorKind::illegal_argument, std::string(alone) + " takes no other option");
}

// Takes the option at `n` (and the number after it); false for no option
// of a report.
bool take(const std::vector<std::string>& arguments, std::size_t& n, CheckOptions& options,
          Given& given) {
  const std::string& argument = arguments[n];
  const auto number_after = [&](const char* what) {
    if (n + 1 == arguments.size())
      raise(ErrorKind::illegal_argument, argument + " needs a number of " + what);
    return count_of(argument, arguments[++n], what);
  };
  if (argument == "--json") {
    options.json = true;
  } else if (argument == "--all") {
    options.scope.all = true;
  } else if (argument == "--top") {
    options.scope.top = number_after("players");
    given.top = true;
  } else if (argument.starts_with("--top=")) {
    options.scope.top = count_of("--top", argument.substr(6), "players");
    given.top = true;
  } else if (argument == "--history") {
    options.scope.history = number_after("closes");
    given.history = true;
  } else if (argument.starts_with("--history=")) {
    options.scope.history = count_of("--history", argument.substr(10), "closes");
    given.history = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

CheckOptions parse_check_options(const std::vector<std::string>& arguments) {
  CheckOptions options;
  Given given;
  for (std::size_t n = 0; n < arguments.size(); ++n) {
    const std::string& argument = arguments[n];
    if (const ProgramQuery query = program_query(argument); query != ProgramQuery::none) {
      if (options.asked != ProgramQuery::help)
        options.asked = query;
    } else if (argument == "--due" || argument == "--bulletin") {
      const CheckAnswer answer = argument == "--due" ? CheckAnswer::due : CheckAnswer::bulletin;
      if (given.answer && options.answer != answer)
        raise(ErrorKind::illegal_argument, "--due and --bulletin exclude each other");
      options.answer = answer;
      given.answer = true;
    } else if (!take(arguments, n, options, given)) {
      raise(ErrorKind::illegal_argument,
            (argument.starts_with("-") ? "unknown option " : "no argument is taken: ") + argument);
    }
  }
  refuse_mixed(options, given);
  return options;
}

}  // namespace quibol
