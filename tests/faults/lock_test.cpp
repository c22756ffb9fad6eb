// One close at a time: while another process holds the data directory's
// lock, as a close still under way does, every run that reads QUIBOL.CFG
// changes nothing and ends on the message of its stage.
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/sites.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using namespace endings;

struct HeldCase {
  Site site;
  int row;  // 0: the empty screen
  std::string text;
};

TEST(DataDirectoryLock, ARunFindingItHeldChangesNothing) {
  for (const HeldCase& c :
       {HeldCase{Site::period_close, 11, after_setup}, HeldCase{Site::upgrade, 11, config_missing},
        HeldCase{Site::players_list, 0, ""}}) {
    SCOPED_TRACE(run_of(c.site).switch_text);
    InstallationTree tree;
    build(c.site, tree);
    const std::string lock = (tree.data() / "~QUIBOL.LCK").string();
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto before = tree.files();

    const PipedRun run =
        run_piped({QUIBOL_BINARY, run_of(c.site).switch_text}, tree.home().string(),
                  tree.environment(QUIBOL_CMD_BINARY), run_of(c.site).keys);

    EXPECT_EQ(run.out, plain_screen(c.row, c.text));
    EXPECT_EQ(tree.files(), before);
    ::close(held);
  }
}

}  // namespace
}  // namespace quibol
