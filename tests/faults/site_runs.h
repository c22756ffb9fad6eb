// The real quibol of the fault tests over an installation, through pipes,
// and what such a run may end on. QUIBOL_BINARY and QUIBOL_CMD_BINARY name
// the programs built with the tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "faults/sites.h"
#include "support/environment.h"
#include "support/posix/pty_terminal.h"

namespace quibol {

// quibol with the switch in the installation's home, quibol-cmd for
// COMSPEC, the keys on its input and `extra` added to its variables.
PipedRun run_quibol(const InstallationTree& tree, const std::string& switch_text,
                    const std::string& keys, const Environment& extra = {},
                    std::chrono::milliseconds timeout = default_timeout);
// The site's own run: its switch and its keys.
PipedRun run_site(Site site, const InstallationTree& tree,
                  std::chrono::milliseconds timeout = default_timeout);

// A final screen a run may end on: the message alone on its row (row 0: the
// empty screen).
struct FinalScreen {
  int row;
  std::string text;
};
// The run ended on one of the screens, with the exit status of that ending.
void expect_ends_on_one_of(const PipedRun& run, const std::vector<FinalScreen>& screens);

// Another run holds the data directory's lock for as long as the object
// lives.
class HeldLock {
 public:
  explicit HeldLock(const InstallationTree& tree);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

}  // namespace quibol
