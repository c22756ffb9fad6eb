// The real program run by root over a board that belongs to another user,
// as the board's event runs it from root's crontab: it takes the identity of
// the owner of the Wildcat home as a login gives it, never group root, every
// file it replaces keeps its owner and group, what it makes anew belongs to
// the directory's owner, and nothing planted in the data directory leads it
// outside, neither a symbolic link nor a hard link. Skipped unless the tests
// run as root.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/owners.h"
#include "faults/site_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;

using namespace endings;
namespace fs = std::filesystem;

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

// The identity the interpreter the run starts has, as the kernel tells it:
// the real, effective, saved and file system ids and the supplementary
// groups, in numbers.
struct Identity {
  std::vector<unsigned> users;
  std::vector<unsigned> groups;
  std::vector<unsigned> supplementary;
  bool operator==(const Identity&) const = default;
};

void PrintTo(const Identity& identity, std::ostream* out) {
  for (const auto* ids : {&identity.users, &identity.groups, &identity.supplementary}) {
    *out << "[";
    for (const unsigned id : *ids)
      *out << " " << id;
    *out << " ]";
  }
}

Identity identity_of(uid_t user, gid_t group, std::vector<unsigned> supplementary) {
  return {std::vector<unsigned>(4, user), std::vector<unsigned>(4, group),
          std::move(supplementary)};
}

// The Uid, Gid and Groups lines of /proc/<pid>/status.
Identity parse_identity(const std::string& status) {
  Identity identity;
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string label;
    fields >> label;
    std::vector<unsigned>* ids = label == "Uid:"      ? &identity.users
                                 : label == "Gid:"    ? &identity.groups
                                 : label == "Groups:" ? &identity.supplementary
                                                      : nullptr;
    for (unsigned id = 0; ids != nullptr && fields >> id;)
      ids->push_back(id);
  }
  return identity;
}

// A stand-in for COMSPEC that writes down the identity it was started with
// and hands the command on to quibol-cmd.
fs::path identity_recorder(const InstallationTree& tree) {
  const fs::path script = tree.root() / "record-identity";
  write_file(script, "#!/bin/sh\n/bin/grep -E '^(Uid|Gid|Groups):' /proc/self/status > '" +
                         (tree.root() / "identity").string() + "'\nexec '" + QUIBOL_CMD_BINARY +
                         "' \"$@\"\n");
  ::chmod(script.c_str(), 0755);
  return script;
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

// A home that `chown bbs` left with group root, its owner with no account
// to tell another group by: the run would keep group root, so it refuses
// with one line, before it touches a file.
TEST_F(AsRoot, RefusesAnOwnerWithNoGroupButRoot) {
  InstallationTree tree;
  build(Site::period_close, tree);
  const uid_t owner = user_without_account();
  give_tree(tree.root(), owner, 0);
  const auto before = tree.snapshot();

  const PipedRun refused = run_site(Site::period_close, tree);

  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "quibol: run as root in " + tree.home().string() +
                             ": its owner has no group but root: give the home a group of its own "
                             "(chown bbs:bbs)\n");
  EXPECT_EQ(tree.snapshot(), before);
}

// An owner the user database does not know runs with the home's group and
// no other: nothing of root's stays with the run or its children.
TEST_F(AsRoot, AnOwnerWithoutAnAccountRunsWithTheHomesGroupAlone) {
  InstallationTree tree;
  build(Site::upgrade, tree);
  const uid_t owner = user_without_account();
  const fs::path recorder = identity_recorder(tree);
  give_tree(tree.root(), owner, board_group);

  const PipedRun upgrade =
      run_quibol(tree, "/U", run_of(Site::upgrade).keys, {{"QUIBOL_COMSPEC", recorder.string()}});

  EXPECT_EQ(upgrade.out, plain_screen(1, "Done!")) << upgrade.err;
  EXPECT_EQ(parse_identity(read_file(tree.root() / "identity")),
            identity_of(owner, board_group, {}));
}

// An account of the scratch user database: its passwd line and the groups
// it is a member of beside its primary one.
struct Account {
  const char* what;
  unsigned group;  // in its passwd line
  std::vector<unsigned> member_of;
  gid_t home_group;
  Identity runs_as;  // but for the user, which is the account's
};

// Runs the program in a mount namespace of its own whose /etc/passwd and
// /etc/group hold the account as well: the host's user database never
// changes, and nothing is left to take away however the test ends. False
// where the namespace cannot be made.
bool run_with_account(const InstallationTree& tree, uid_t user, const Account& account,
                      PipedRun& run) {
  const std::string name = "quibol-test-account";
  std::string passwd = read_file("/etc/passwd");
  passwd += name + ":x:" + std::to_string(user) + ":" + std::to_string(account.group) +
            "::/nonexistent:/usr/sbin/nologin\n";
  std::string group;
  std::istringstream lines(read_file("/etc/group"));
  for (std::string line; std::getline(lines, line);) {
    // The groups of the scratch database go after the host's own, with a
    // member list of the account alone; the host's group root takes it in.
    if (line.starts_with("root:x:0:"))
      line += (line.ends_with(":") ? "" : ",") + name;
    group += line + "\n";
  }
  for (const unsigned gid : account.member_of) {
    if (gid != 0)
      group +=
          "quibol-test-" + std::to_string(gid) + ":x:" + std::to_string(gid) + ":" + name + "\n";
  }
  write_file(tree.root() / "passwd", passwd);
  write_file(tree.root() / "group", group);
  const PipedRun probe = run_piped({"/usr/bin/unshare", "--mount", "/bin/true"});
  if (probe.status != 0)
    return false;
  const std::string bind = "/bin/mount --bind '" + (tree.root() / "passwd").string() +
                           "' /etc/passwd && /bin/mount --bind '" +
                           (tree.root() / "group").string() + "' /etc/group && exec \"$@\"";
  Environment environment = tree.environment(QUIBOL_CMD_BINARY);
  environment.push_back({"QUIBOL_COMSPEC", identity_recorder(tree).string()});
  run = run_piped({"/usr/bin/unshare", "--mount", "/bin/sh", "-c", bind, "sh", QUIBOL_BINARY, "/U"},
                  tree.home().string(), environment, run_of(Site::upgrade).keys);
  return true;
}

class WithAccount : public AsRoot, public ::testing::WithParamInterface<Account> {};

// An owner with an account runs as a login of his would: with the primary
// group of his passwd line and his own groups, whatever group the home has,
// and never with group root.
TEST_P(WithAccount, RunsWithTheGroupsOfTheOwnersAccount) {
  const Account& account = GetParam();
  InstallationTree tree;
  build(Site::upgrade, tree);
  const uid_t owner = user_without_account();
  give_tree(tree.root(), owner, account.home_group);
  PipedRun upgrade;
  if (!run_with_account(tree, owner, account, upgrade))
    GTEST_SKIP() << "no mount namespace here for a scratch user database";
  EXPECT_EQ(upgrade.out, plain_screen(1, "Done!")) << upgrade.err;
  Identity expected = account.runs_as;
  expected.users = std::vector<unsigned>(4, owner);
  EXPECT_EQ(parse_identity(read_file(tree.root() / "identity")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, WithAccount,
    ::testing::Values(
        Account{"home_left_with_group_root", 4343, {4344}, 0, identity_of(0, 4343, {4343, 4344})},
        Account{"primary_group_root",
                0,
                {0, 4344, 4345},
                board_group,
                identity_of(0, 4344, {4344, 4345})}),
    case_table::test_name);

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

// Run as the home's owner, the program may not give a record to the game's
// own user: the record keeps its group and mode, becomes the owner's, and
// the run says so once for each such record.
TEST_F(AsRoot, NamesEveryRecordWhoseOwnerItCouldNotKeep) {
  for (const Site site : {Site::period_close, Site::upgrade}) {
    SCOPED_TRACE(run_of(site).switch_text);
    InstallationTree tree;
    build(site, tree);
    give_tree(tree.root(), board_user, board_group);
    uid_t game_user = board_user + 1;
    while (::getpwuid(game_user) != nullptr)
      ++game_user;
    const fs::path record = tree.data() / record_name(17);
    give(record, game_user, board_group);
    ::chmod(record.c_str(), 0664);

    const PipedRun ended = run_site(site, tree);

    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(owner_of(record), (Owner{board_user, board_group, 0664}));
    const std::string line = std::string("quibol ") + run_of(site).switch_text +
                             ": player 17: owner " + std::to_string(game_user) + " not kept\n";
    EXPECT_EQ(ended.err, line);

    // A close abandoned changes no record, and loses no owner.
    if (site == Site::period_close) {
      give(record, game_user, board_group);
      tree.write_data("QUIBOL.BUL", "last week's\r\n");
      give(tree.data() / "QUIBOL.BUL", board_user, board_group);
      tree.make_data_read_only("QUIBOL.BUL");
      const PipedRun abandoned = run_site(site, tree);
      EXPECT_EQ(abandoned.status, 1);
      EXPECT_EQ(abandoned.err.find("not kept"), std::string::npos) << abandoned.err;
      EXPECT_EQ(owner_of(record).user, game_user);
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
        // quibol-cmd refuses to list through the link, and says so.
        PlantedLink{"upgrade_listing", Site::upgrade, "QUIBOL.TMP", 11, config_missing},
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
