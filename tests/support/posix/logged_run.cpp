/*
 * Runs a program through a shell that sends its standard output to a log file, then puts the log
 * into the result.
 */
#include "support/posix/logged_run.h"

#include <gtest/gtest.h>

namespace quibol {

PipedRun run_logged(const std::string& binary, const InstallationTree& site,
                    const std::string& switch_text) {
  const std::string log = site.host("EVENT.LOG");
  // After exec the status is the program's own. The names arrive as $0 to $2, so spaces in them do
  // no harm.
  PipedRun run =
      run_piped({"/bin/sh", "-c", "exec \"$0\" \"$1\" > \"$2\"", binary, switch_text, log},
                site.home().string(), site.environment());
  EXPECT_EQ(run.out, "") << "the shell wrote to its own standard output";
  run.out = site.read("EVENT.LOG");
  return run;
}

}  // namespace quibol
