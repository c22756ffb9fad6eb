// The real program run by root over a board that belongs to another user,
// as the board's event runs it from root's crontab: it takes the identity of
// the owner of the Wildcat home, every file it replaces keeps its owner and
// group, what it makes anew belongs to the directory's owner, and nothing
// planted in the data directory leads it outside, neither a symbolic link
// nor a hard link. Skipped unless the tests run as root.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/site_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;

using namespace endings;
namespace fs = std::filesystem;

// The board's user: no account is needed for an owner.
constexpr uid_t board_user = 4242;
constexpr gid_t board_group = 4343;

struct Owner {
  uid_t user;
  gid_t group;
  unsigned mode;
  bool operator==(const Owner&) const = default;
};

Owner owner_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, static_cast<unsigned>(status.st_mode & 07777)};
}

void give(const fs::path& path, uid_t user, gid_t group) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
}

// The path and everything below it.
void give_tree(const fs::path& path, uid_t user, gid_t group) {
  give(path, user, group);
  for (const auto& entry : fs::recursive_directory_iterator(path))
    give(entry.path(), user, group);
}

class AsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "only root can run the program over another user's board";
  }
};

// The whole board is the user's, the home directory included: the program
// becomes that user. A record only root may read is then unreadable to it,
// so its score, the highest, never counts.
TEST_F(AsRoot, TakesTheIdentityOfTheHomeDirectorysOwner) {
  InstallationTree tree;
  build(Site::period_close, tree);
  give_tree(tree.root(), board_user, board_group);
  const fs::path secret = tree.data() / "99.DAT";
  std::vector<std::string> best = player_lines(99);
  best[7] = "900";  // One Match
  write_file(secret, crlf_lines(best));
  ::chmod(secret.c_str(), 0600);
  write_file(tree.data() / "QUIBOL.IDX", "17\r\n23\r\n42\r\n99\r\n");
  give(tree.data() / "QUIBOL.IDX", board_user, board_group);

  const PipedRun close = run_site(Site::period_close, tree);

  EXPECT_EQ(close.out, plain_screen(11, "Done!"));
  EXPECT_NE(read_file(tree.data() / "QUIBOL.BUL").find("Player 23"), std::string::npos);
  EXPECT_EQ(read_file(secret), crlf_lines(best));
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    if (entry.path() == secret)
      continue;
    EXPECT_EQ(owner_of(entry.path()).user, board_user) << entry.path();
    EXPECT_EQ(owner_of(entry.path()).group, board_group) << entry.path();
  }
}

// Root's own home, the board user's data directory: root stays root, and
// gives every file it writes there to the user it belongs to.
TEST_F(AsRoot, KeepsTheOwnersOfTheFilesItReplacesAndGivesNewOnesTheDirectorysOwner) {
  for (const Site site : {Site::period_close, Site::players_list, Site::upgrade}) {
    SCOPED_TRACE(run_of(site).switch_text);
    InstallationTree tree;
    build(site, tree);
    give_tree(tree.drive(), board_user, board_group);
    // QUIBOL.CFG is the user's too, in root's home.
    give(tree.home() / "QUIBOL.CFG", board_user, board_group);
    std::vector<std::pair<fs::path, Owner>> kept;
    unsigned mode = 0604;
    for (int seed : player_seeds) {
      const fs::path record = tree.data() / record_name(seed);
      ::chmod(record.c_str(), mode);
      kept.push_back({record, owner_of(record)});
      mode = mode == 0604 ? 0660 : 0604;
    }
    kept.push_back({tree.home() / "QUIBOL.CFG", owner_of(tree.home() / "QUIBOL.CFG")});

    const PipedRun ended = run_site(site, tree);

    EXPECT_NE(ended.out, plain_screen(0, "")) << ended.err;
    for (const auto& [path, owner] : kept)
      EXPECT_EQ(owner_of(path), owner) << path;
    for (const auto& entry : fs::recursive_directory_iterator(tree.drive())) {
      EXPECT_EQ(owner_of(entry.path()).user, board_user) << entry.path();
      EXPECT_EQ(owner_of(entry.path()).group, board_group) << entry.path();
    }
  }
}

struct PlantedLink {
  const char* what;
  Site site;
  const char* name;  // in the data directory
  int row;           // of the screen the run ends on; 0 for the empty screen
  std::string text;
};

// A file only root may read or write, outside the board, at a name in the
// data directory: the run neither reads nor writes it, nor gives it away,
// and no file appears beside it.
void expect_outside_file_untouched(const PlantedLink& c, bool hard_link) {
  InstallationTree tree;
  build(c.site, tree);
  fs::create_directories(tree.data());
  give_tree(tree.drive(), board_user, board_group);
  const fs::path outside = tree.root() / "outside";
  fs::create_directories(outside);
  // What would count for most, were it read: a record, an index of it, a
  // committed journal.
  const std::string secret =
      "SECRET\r\nSECRET\r\n50\r\n1\r\n1\r\n1\r\n1\r\n900\r\n0\r\n0\r\n0\r\n"
      "0\r\n0\r\n1\r\n0\r\n";
  write_file(outside / "secret", secret);
  ::chmod((outside / "secret").c_str(), 0600);
  const Owner secret_owner = owner_of(outside / "secret");
  const fs::path planted = tree.data() / c.name;
  fs::remove(planted);
  if (hard_link) {
    fs::create_hard_link(outside / "secret", planted);
  } else {
    fs::create_symlink(outside / "secret", planted);
    give(planted, board_user, board_group);
  }

  const PipedRun ended = run_site(c.site, tree);

  EXPECT_EQ(ended.out, plain_screen(c.row, c.text)) << ended.err;
  EXPECT_EQ(read_file(outside / "secret"), secret);
  EXPECT_EQ(owner_of(outside / "secret"), secret_owner);
  std::vector<std::string> outside_names;
  for (const auto& entry : fs::directory_iterator(outside))
    outside_names.push_back(entry.path().filename().string());
  EXPECT_EQ(outside_names, std::vector<std::string>{"secret"});
  for (const auto& [key, bytes] : tree.files()) {
    if (!key.starts_with("outside/")) {
      EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << key << " took in the outside file";
    }
  }
}

class PlantedLinks : public AsRoot, public ::testing::WithParamInterface<PlantedLink> {};

// A symbolic link the board's user planted at a name the program reads or
// writes leads nowhere.
TEST_P(PlantedLinks, ReachNothingOutsideTheBoard) {
  expect_outside_file_untouched(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLinks,
    ::testing::Values(
        PlantedLink{"close_record", Site::period_close, "17.DAT", 11, "Done!"},
        PlantedLink{"close_index", Site::period_close, "QUIBOL.IDX", 11, after_setup},
        PlantedLink{"close_bulletin", Site::period_close, "QUIBOL.BUL", 11, bulletin_failed},
        PlantedLink{"close_lock", Site::period_close, "~QUIBOL.LCK", 11, after_setup},
        PlantedLink{"close_journal", Site::period_close, "~QUIBOL.JNL", 11, "Done!"},
        PlantedLink{"close_old_temporary", Site::period_close, "~QUIBOL2.$$$", 11, "Done!"},
        PlantedLink{"list_record", Site::players_list, "23.DAT", 0, ""},
        PlantedLink{"list_output", Site::players_list, "PLAYERS.LST", 0, ""},
        PlantedLink{"upgrade_record", Site::upgrade, "23.DAT", 1, "Done!"},
        PlantedLink{"upgrade_old_index", Site::upgrade, "QUIBOL.IDX", 1, "Done!"},
        PlantedLink{"upgrade_listing", Site::upgrade, "QUIBOL.TMP", 11, listing_missing},
        PlantedLink{"upgrade_winner_status", Site::upgrade, "WINNER.DAT", 11, config_missing},
        PlantedLink{"install_winner_status", Site::install, "WINNER.DAT", 11, status_unwritten}),
    case_table::test_name);

class HardLinkedOutputs : public AsRoot, public ::testing::WithParamInterface<PlantedLink> {};

// A hard link at the name of a file the program writes anew, made where
// the kernel lets anyone link what he cannot write: the output is a new
// file of its own and the linked one keeps its bytes and its owner.
TEST_P(HardLinkedOutputs, AreNotWrittenThrough) {
  expect_outside_file_untouched(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HardLinkedOutputs,
    ::testing::Values(PlantedLink{"players_list", Site::players_list, "PLAYERS.LST", 12,
                                  list_written},
                      PlantedLink{"listing", Site::upgrade, "QUIBOL.TMP", 1, "Done!"},
                      PlantedLink{"winner_status", Site::install, "WINNER.DAT", 12, "Done!"}),
    case_table::test_name);

}  // namespace
}  // namespace quibol
