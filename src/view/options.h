// The command line of quibol-view.
#pragma once

#include <string>
#include <vector>

#include "base/small_program.h"
#include "view/display_file.h"

namespace quibol {

// Its name, its usage and what --help shows after it: what the program does
// and its options.
SmallProgram view_program();

struct ViewOptions {
  std::string path;   // a host path
  CallerNames names;  // in code page 437
  ProgramQuery asked = ProgramQuery::none;
};

// --first NAME and --sysop NAME (also --first=NAME), "--" before a file name
// that begins with "-", and exactly one file; or --help (also -h and /?) or
// --version, which need no file. A command line that is not of this form
// raises illegal-argument, the detail saying why.
ViewOptions parse_view_options(const std::vector<std::string>& arguments);

}  // namespace quibol
