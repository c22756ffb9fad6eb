#include "view/options.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/error.h"

namespace quibol {

SmallProgram view_program() {
  return {"quibol-view", "Usage: quibol-view [--first NAME] [--sysop NAME] FILE",
          "       quibol-view --help | /? | --version\n"
          "Shows a Wildcat @-code display file, such as QUIBOL.BUL, as a caller sees it:\n"
          "in colour on a terminal, as plain text otherwise. On a terminal it waits for\n"
          "a key at each @PAUSE@, as the board does; nothing on the screen says so.\n"
          "\n"
          "  --first NAME  the caller's first name for @FIRST@ (default Caller)\n"
          "  --sysop NAME  the sysop's name for @SYSOP@ (default Sysop)\n"
          "  --help, /?    show this help and exit\n"
          "  --version     show the program's version and exit\n"};
}

ViewOptions parse_view_options(const std::vector<std::string>& arguments) {
  ViewOptions options;
  std::vector<std::string> files;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_end) {
      files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    const ProgramQuery query = argument == "-h" ? ProgramQuery::help : program_query(argument);
    if (query != ProgramQuery::none) {
      options.asked = std::max(options.asked, query);
      continue;
    }
    if (argument == "-" || argument.empty() || argument[0] != '-') {
      files.push_back(argument);
      continue;
    }
    const std::string name = argument.substr(0, argument.find('='));
    Text* target = name == "--first"   ? &options.names.first
                   : name == "--sysop" ? &options.names.sysop
                                       : nullptr;
    if (!target)
      raise(ErrorKind::illegal_argument, "unknown option " + argument);
    if (name.size() < argument.size()) {
      *target = utf8_to_cp437(argument.substr(name.size() + 1));
    } else if (i + 1 < arguments.size()) {
      *target = utf8_to_cp437(arguments[++i]);
    } else {
      raise(ErrorKind::illegal_argument, argument + " needs a name");
    }
  }
  if (options.asked != ProgramQuery::none)
    return options;
  if (files.empty())
    raise(ErrorKind::illegal_argument, "no display file named");
  if (files.size() > 1)
    raise(ErrorKind::illegal_argument, "more than one display file named");
  options.path = files.front();
  return options;
}

}  // namespace quibol
