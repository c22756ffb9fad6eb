#include "view/view_options.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/error.h"

namespace quibol {

SmallProgram view_program() {
  return {"quibol-view", "Usage: quibol-view [--to FORMAT [--output FILE]] [OPTION...] FILE",
          "       quibol-view --help | /? | --version\n"
          "Shows a Wildcat @-code display file, such as QUIBOL.BUL, as a caller sees it:\n"
          "in colour on a terminal, as plain text otherwise. On a terminal it waits for\n"
          "a key at each @PAUSE@, as the board does; nothing on the screen says so.\n"
          "With --to it writes the display file in another format instead. FILE - is\n"
          "standard input.\n"
          "\n"
          "  --first NAME   the caller's first name for @FIRST@ (default Caller)\n"
          "  --sysop NAME   the sysop's name for @SYSOP@ (default Sysop)\n"
          "  --to FORMAT    ans       ANSI art in code page 437, with a SAUCE record\n"
          "                 ans-utf8  ANSI art in UTF-8\n"
          "                 ctrl-a    Synchronet's Ctrl-A codes\n"
          "                 pipe      pipe colour codes (Mystic, Renegade, ENiGMA)\n"
          "                 txt       plain text in code page 437\n"
          "                 txt-utf8  plain text in UTF-8\n"
          "                 html      a web page\n"
          "  --output FILE  write FILE (whole, or not at all) instead of standard output\n"
          "  --no-sauce     ans without the SAUCE record\n"
          "  --title TEXT   the title of the web page or the SAUCE record (default: the\n"
          "                 first line that holds a letter)\n"
          "  --help, /?     show this help and exit\n"
          "  --version      show the program's version and exit\n"};
}

namespace {

// What an option that takes a value stands for.
enum class Valued { none, first, sysop, to, output, title };

Valued valued_option(const std::string& name) {
  if (name == "--first")
    return Valued::first;
  if (name == "--sysop")
    return Valued::sysop;
  if (name == "--to")
    return Valued::to;
  if (name == "--output")
    return Valued::output;
  if (name == "--title")
    return Valued::title;
  return Valued::none;
}

void take_value(ViewOptions& options, Valued option, const std::string& value) {
  switch (option) {
    case Valued::first:
      options.names.first = utf8_to_cp437(value);
      break;
    case Valued::sysop:
      options.names.sysop = utf8_to_cp437(value);
      break;
    case Valued::to:
      options.format = format_named(value);
      if (!options.format)
        raise(ErrorKind::illegal_argument,
              "unknown format \"" + value + "\" (one of " + format_names() + ")");
      break;
    case Valued::output:
      if (value.empty())
        raise(ErrorKind::illegal_argument, "--output needs a file");
      options.output = value;
      break;
    case Valued::title:
      options.title = utf8_to_cp437(value);
      break;
    case Valued::none:
      break;
  }
}

// The options that belong to only some formats.
void check_formats(const ViewOptions& options, bool title_given) {
  const std::optional<Format> format = options.format;
  if (!options.output.empty() && !format)
    raise(ErrorKind::illegal_argument, "--output goes with --to");
  if (!options.sauce && format != Format::ans)
    raise(ErrorKind::illegal_argument, "--no-sauce goes with --to ans");
  if (title_given && !(format == Format::html || (format == Format::ans && options.sauce)))
    raise(ErrorKind::illegal_argument, "--title goes with --to html and --to ans with its SAUCE");
}

}  // namespace

ViewOptions parse_view_options(const std::vector<std::string>& arguments) {
  ViewOptions options;
  std::vector<std::string> files;
  bool options_end = false;
  bool title_given = false;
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
    if (argument == "--no-sauce") {
      options.sauce = false;
      continue;
    }
    const std::string name = argument.substr(0, argument.find('='));
    const Valued option = valued_option(name);
    if (option == Valued::none)
      raise(ErrorKind::illegal_argument, "unknown option " + argument);
    title_given = title_given || option == Valued::title;
    if (name.size() < argument.size()) {
      take_value(options, option, argument.substr(name.size() + 1));
    } else if (i + 1 < arguments.size()) {
      take_value(options, option, arguments[++i]);
    } else {
      raise(ErrorKind::illegal_argument, argument + " needs a value");
    }
  }
  if (options.asked != ProgramQuery::none)
    return options;
  if (files.empty())
    raise(ErrorKind::illegal_argument, "no display file named");
  if (files.size() > 1)
    raise(ErrorKind::illegal_argument, "more than one display file named");
  check_formats(options, title_given);
  options.path = files.front();
  return options;
}

}  // namespace quibol
