#include "check/check_options.h"

#include <algorithm>

#include "base/error.h"

namespace quibol {

SmallProgram check_program() {
  return {"quibol-check", "Usage: quibol-check [--json] [--all | --top N]",
          "       quibol-check --help | /? | --version\n"
          "Tells, from the Wildcat home directory, what the next quibol /R would do and what\n"
          "needs the sysop's hand first: the configuration, the players ranked as /R ranks\n"
          "them with the winner and the award, and every finding (a player /R would pass\n"
          "over, a record it cannot reset, an index that lost its entries, a close a stopped\n"
          "run left). It changes nothing on the board and never takes the lock of a close.\n"
          "Exit status: 0 for a board in good order, 1 for one with findings or one that\n"
          "cannot be looked at, 2 for a wrong command line.\n"
          "\n"
          "  --all         rank every player (the first 10 without it)\n"
          "  --top N       rank the first N players\n"
          "  --json        one JSON document on standard output instead of the report\n"
          "  --help, /?    show this help and exit\n"
          "  --version     show the program's version and exit\n"};
}

namespace {

std::size_t count_of(const std::string& option, const std::string& text) {
  const bool digits =
      !text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoul(text) == 0)
    raise(ErrorKind::illegal_argument, option + " needs a number of players from 1");
  return std::stoul(text);
}

}  // namespace

CheckOptions parse_check_options(const std::vector<std::string>& arguments) {
  CheckOptions options;
  bool top = false;
  for (std::size_t n = 0; n < arguments.size(); ++n) {
    const std::string& argument = arguments[n];
    if (const ProgramQuery query = program_query(argument); query != ProgramQuery::none) {
      if (options.asked != ProgramQuery::help)
        options.asked = query;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--all") {
      options.scope.all = true;
    } else if (argument == "--top") {
      if (n + 1 == arguments.size())
        raise(ErrorKind::illegal_argument, "--top needs a number of players");
      options.scope.top = count_of(argument, arguments[++n]);
      top = true;
    } else if (argument.starts_with("--top=")) {
      options.scope.top = count_of("--top", argument.substr(6));
      top = true;
    } else {
      raise(ErrorKind::illegal_argument,
            (argument.starts_with("-") ? "unknown option " : "no argument is taken: ") + argument);
    }
  }
  if (top && options.scope.all)
    raise(ErrorKind::illegal_argument, "--all and --top exclude each other");
  return options;
}

}  // namespace quibol
