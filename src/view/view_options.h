// The command line of quibol-view.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/small_program.h"
#include "view/display_file.h"
#include "view/formats.h"

namespace quibol {

// Its name, its usage and what --help shows after it: what the program does
// and its options.
SmallProgram view_program();

struct ViewOptions {
  std::string path;   // a host path; "-" for standard input
  CallerNames names;  // in code page 437
  // --to: the bulletin written in this format instead of shown.
  std::optional<Format> format;
  std::string output;  // --output: a host path; empty for standard output
  bool sauce = true;   // --no-sauce clears it
  Text title;          // --title, in code page 437
  ProgramQuery asked = ProgramQuery::none;
};

// --first NAME and --sysop NAME (also --first=NAME), --to FORMAT with
// --output FILE, --no-sauce (ans) and --title TEXT (ans and html), "--"
// before a file name that begins with "-", and exactly one file; or --help
// (also -h and /?) or --version, which need no file. A command line that is
// not of this form raises illegal-argument, the detail saying why.
ViewOptions parse_view_options(const std::vector<std::string>& arguments);

}  // namespace quibol
