#include "faults/site_runs.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/endings.h"

namespace quibol {

PipedRun run_quibol(const InstallationTree& tree, const std::string& switch_text,
                    const std::string& keys, const Environment& extra,
                    std::chrono::milliseconds timeout) {
  Environment environment = tree.environment(QUIBOL_CMD_BINARY);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return run_piped({QUIBOL_BINARY, switch_text}, tree.home().string(), environment, keys, timeout);
}

PipedRun run_site(Site site, const InstallationTree& tree, std::chrono::milliseconds timeout) {
  return run_quibol(tree, run_of(site).switch_text, run_of(site).keys, {}, timeout);
}

void expect_ends_on_one_of(const PipedRun& run, const std::vector<FinalScreen>& screens) {
  const auto ending = std::find_if(screens.begin(), screens.end(), [&](const FinalScreen& s) {
    return run.out == plain_screen(s.row, s.text);
  });
  ASSERT_NE(ending, screens.end()) << "final screen:\n"
                                   << run.out << "\nstandard error:\n"
                                   << run.err;
  EXPECT_EQ(run.status, endings::status_of_ending(ending->row, ending->text)) << run.err;
}

HeldLock::HeldLock(const InstallationTree& tree)
    : fd_(::open((tree.data() / "~QUIBOL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  EXPECT_GE(fd_, 0);
  // The lock a run takes: of the whole file, on this open file description.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &lock), 0);
}

HeldLock::~HeldLock() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace quibol
