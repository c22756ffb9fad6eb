// QUIBOL.CFG: the installation's settings, in the current (home) directory.
#pragma once

#include "base/file_names.h"
#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol {

// Lines 1 to 6 of the configuration file. Everything is text; numbers are
// converted where they are used.
struct Config {
  Text data_directory;  // ends in a backslash; every data file name is appended to it
  Text bank_limit;      // minutes a player may bank; "0" without the time bank
  Text bank_flag;       // "Y" or "N"
  Text bulk_flag;       // "Y" or "N": does the period's winner get extra minutes
  Text bulk_time;       // the winner's extra minutes
  Text period;          // "W", "M" or "N"
};

// Reads the first `line_count` lines (3 or 6) whole. A missing file or a
// missing line raises.
Config read_config(TextFiles& files, int line_count);

// Replaces the file with all 17 lines: the six values, the two reserved
// lines, an empty line and the eight comment lines.
void write_config(TextFiles& files, const Config& config);

}  // namespace quibol
