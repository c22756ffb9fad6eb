// One close at a time: while another process holds the data directory's
// lock, as a close still under way does, every run that reads QUIBOL.CFG
// changes nothing and ends on the message of its stage.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/site_runs.h"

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
    const HeldLock held(tree);
    const auto before = tree.files();

    const PipedRun run = run_site(c.site, tree);

    EXPECT_EQ(run.out, plain_screen(c.row, c.text));
    EXPECT_EQ(tree.files(), before);
  }
}

}  // namespace
}  // namespace quibol
