// The command line of quibol-view.
#pragma once

#include <string>
#include <vector>

#include "view/display_file.h"

namespace quibol {

inline constexpr const char* view_usage = "usage: quibol-view [--first NAME] [--sysop NAME] FILE";

// What --help shows: the usage, then what the program does and its options.
std::string view_help();

struct ViewOptions {
  std::string path;   // a host path
  CallerNames names;  // in code page 437
  bool help = false;
  bool version = false;
};

// --first NAME and --sysop NAME (also --first=NAME), "--" before a file name
// that begins with "-", and exactly one file; or --help or --version, which
// need no file. A command line that is not of this form raises
// illegal-argument, the detail saying why.
ViewOptions parse_view_options(const std::vector<std::string>& arguments);

}  // namespace quibol
