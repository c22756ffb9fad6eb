// Names that could lead the program out of its data directory, or away
// from a record it should reach: data directory paths that no DOS path may
// be, files /U writes that are no files, record names longer than a staged
// name may grow, and the short names that DIR shows for long ones. Nothing
// outside the data directory is ever touched, and what /U can see before it
// changes anything stops it before it does.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/in_process.h"
#include "faults/site_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/installation_tree.h"

namespace quibol {
namespace {

using case_table::PrintTo;
namespace fs = std::filesystem;

// ------------------------------------------------- /U refuses first

struct RefusalCase {
  const char* what;
  std::function<void(const InstallationTree&)> arrange;
  std::string message;  // on row 11
  std::string reason;   // the report's line, <data> for the data directory's host path
};

// A configuration of the older versions whose data directory is `path`.
void config_naming(const InstallationTree& tree, const std::string& path) {
  std::vector<std::string> config = legacy_config();
  config[0] = path;
  tree.write_home("QUIBOL.CFG", crlf_lines(config));
}

std::vector<RefusalCase> refusal_cases() {
  const auto upgrade_site = [](const InstallationTree& tree) { build(Site::upgrade, tree); };
  // Where the interpreter, dropping the quotes, would have gone: a board
  // of its own beside the real one.
  const auto beside = [](const InstallationTree& tree, const std::string& path) {
    config_naming(tree, path);
    tree.write("drive/WILDCAT/ABC/QUIBOL.IDX", crlf_lines({"17"}));
    tree.write("drive/WILDCAT/ABC/17.DAT", crlf_lines(player_lines(17)));
  };
  return {
      {"quote",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         tree.make_directory("drive/WILDCAT/A\"B\"C");
         tree.write("drive/WILDCAT/A\"B\"C/WINNER.DAT", "X\r\n");
         beside(tree, "C:\\WILDCAT\\A\"B\"C\\");
       },
       endings::path_not_dos,
       "quibol /U: the data directory C:\\WILDCAT\\A\"B\"C\\ holds '\"', which no DOS name may "
       "hold: the interpreter's commands would name another directory\n"},
      {"wildcard",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         beside(tree, "C:\\WILDCAT\\AB*\\");
       },
       endings::path_not_dos,
       "quibol /U: the data directory C:\\WILDCAT\\AB*\\ holds '*', which no DOS name may hold: "
       "the interpreter's commands would name another directory\n"},
      {"pipe",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         beside(tree, "C:\\WILDCAT\\A|B\\");
       },
       endings::path_not_dos,
       "quibol /U: the data directory C:\\WILDCAT\\A|B\\ holds '|', which no DOS name may hold: "
       "the interpreter's commands would name another directory\n"},
      {"control_byte",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         beside(tree, "C:\\WILDCAT\\A\tB\\");
       },
       endings::path_not_dos,
       "quibol /U: the data directory C:\\WILDCAT\\A\\x09B\\ holds the byte 9, which no DOS name "
       "may hold: the interpreter's commands would name another directory\n"},
      {"winner_status_pipe",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         fs::remove(tree.data() / "WINNER.DAT");
         ASSERT_EQ(::mkfifo((tree.data() / "WINNER.DAT").c_str(), 0644), 0);
       },
       endings::config_missing,
       "quibol /U: cannot write C:\\WILDCAT\\QUIBOL\\WINNER.DAT (<data>/WINNER.DAT): not a "
       "regular file\n"},
      {"winner_status_link",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         fs::remove(tree.data() / "WINNER.DAT");
         tree.write("elsewhere", "");
         fs::create_symlink(tree.at("elsewhere"), tree.data() / "WINNER.DAT");
       },
       endings::config_missing,
       "quibol /U: cannot write C:\\WILDCAT\\QUIBOL\\WINNER.DAT (<data>/WINNER.DAT): a symbolic "
       "link\n"},
      {"winner_status_directory",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         fs::remove(tree.data() / "WINNER.DAT");
         fs::create_directory(tree.data() / "WINNER.DAT");
       },
       endings::config_missing,
       "quibol /U: cannot write C:\\WILDCAT\\QUIBOL\\WINNER.DAT (<data>/WINNER.DAT): a "
       "directory\n"},
      {"listing_directory",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         fs::create_directory(tree.data() / "QUIBOL.TMP");
       },
       endings::config_missing,
       "quibol /U: cannot write C:\\WILDCAT\\QUIBOL\\QUIBOL.TMP (<data>/QUIBOL.TMP): a "
       "directory\n"},
      {"index_directory",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         fs::remove(tree.data() / "QUIBOL.IDX");
         fs::create_directory(tree.data() / "QUIBOL.IDX");
       },
       endings::config_missing,
       "quibol /U: cannot write C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX (<data>/QUIBOL.IDX): a "
       "directory\n"},
      {"no_data_directory",
       [&](const InstallationTree& tree) {
         upgrade_site(tree);
         fs::remove_all(tree.data());
       },
       endings::config_missing,
       "quibol /U: cannot list C:\\WILDCAT\\QUIBOL\\ (<data>/): no such directory\n"},
  };
}

class UpgradeRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Before, each of these changed the board first (the old index deleted,
// QUIBOL.CFG rewritten, a quote's sibling directory's index deleted) and
// failed afterwards.
TEST_P(UpgradeRefusal, ChangesNothingAndSaysWhy) {
  const RefusalCase& c = GetParam();
  InstallationTree tree;
  c.arrange(tree);
  const auto before = tree.snapshot();

  const PipedRun run = run_quibol(tree, "/U", "N");

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, plain_screen(11, c.message));
  std::string reason = c.reason;
  if (const auto at = reason.find("<data>"); at != std::string::npos)
    reason.replace(at, 6, tree.data().string());
  EXPECT_EQ(run.err, reason);
  EXPECT_EQ(tree.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Names, UpgradeRefusal, ::testing::ValuesIn(refusal_cases()),
                         case_table::test_name);

// ------------------------------------------------- long and short names

// A record whose name takes 244 of the 255 bytes a name may have (80
// letters of code page 437 that take three bytes each in UTF-8): its staged
// name once took 25 more and the file system refused it, so that every
// close was abandoned.
TEST(RecordNames, ARecordWithALongNameIsClosed) {
  InstallationTree tree;
  build(Site::period_close, tree);
  const std::string id(80, '\xCD');  // ═
  std::string host_name;
  for (int n = 0; n < 80; ++n)
    host_name += "\xE2\x95\x90";
  host_name += ".DAT";
  ASSERT_EQ(host_name.size(), 244u);
  tree.write_data(host_name, crlf_lines(player_lines(99)));
  tree.write_data("QUIBOL.IDX", crlf_lines({"17", id, "23", "42"}));

  const PipedRun run = run_quibol(tree, "/R", "");

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, plain_screen(11, "Done!"));
  const int winner = score_of_seed(99) > score_of_seed(23) ? 30 : 0;
  EXPECT_EQ(tree.read_data(host_name), crlf_lines(reset_player_lines(99, winner)));
}

// DIR shows a name that does not fit 8.3 by a short name of its making,
// and the rebuild indexes that: every such name leads back to its record,
// so a record that every close reached before /U is reached after it too.
// Names that DOS cannot tell apart are named on standard error.
TEST(RecordNames, EveryNameDirShowsLeadsBackToItsRecord) {
  InstallationTree tree;
  build(Site::upgrade, tree);
  tree.write_data("QUIBOL.IDX", "");
  tree.write_data("123456789.DAT", crlf_lines(legacy_player_lines(5)));
  tree.write_data("1A.DAT", crlf_lines(legacy_player_lines(6)));
  tree.write_data("1a.DAT", crlf_lines(legacy_player_lines(7)));

  const PipedRun upgrade = run_quibol(tree, "/U", "N");

  EXPECT_EQ(upgrade.status, 0) << upgrade.err;
  EXPECT_EQ(tree.read_data("QUIBOL.IDX"), crlf_lines({"123456~1", "17", "1A", "1A~1", "23", "42"}));
  EXPECT_EQ(upgrade.err,
            "quibol /U: 1A.DAT and 1a.DAT are one name to DOS, which finds only one of them: the "
            "index names them as DIR shows them, 1A.DAT and 1A~1.DAT\n");
  const std::vector<std::pair<const char*, int>> records = {
      {"123456789.DAT", 5}, {"1A.DAT", 6}, {"1a.DAT", 7}};
  // Each is converted by /U, then closed by /R.
  for (const auto& [name, seed] : records) {
    std::vector<std::string> lines = legacy_player_lines(seed);
    lines.resize(15, "0");
    EXPECT_EQ(tree.read_data(name), crlf_lines(lines)) << name;
  }

  const PipedRun close = run_quibol(tree, "/R", "");

  EXPECT_EQ(close.status, 0) << close.err;
  EXPECT_EQ(close.err, "");
  for (const auto& [name, seed] : records) {
    std::vector<std::string> lines = legacy_player_lines(seed);
    lines.resize(15, "0");
    std::fill(lines.begin() + 3, lines.begin() + 13, "0");
    EXPECT_EQ(tree.read_data(name), crlf_lines(lines)) << name;
  }
}

// The report is UTF-8 on POSIX: an id of code page 437 is given by its
// glyphs beside the UTF-8 host path, never as raw bytes of another code
// page.
TEST(RecordNames, AReasonLineIsUtf8Throughout) {
  InstallationTree tree;
  build(Site::period_close, tree);
  tree.write_data("QUIBOL.IDX", crlf_lines({"17", "1\x8E", "23", "42"}));  // 1Ä

  const PipedRun run = run_quibol(tree, "/R", "");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "quibol /R: passed over player 1\xC3\x84: cannot open "
            "C:\\WILDCAT\\QUIBOL\\1\xC3\x84.DAT (" +
                tree.data().string() + "/1\xC3\x84.DAT): no such file\n");
}

}  // namespace
}  // namespace quibol
