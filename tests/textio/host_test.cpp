// The host file system and processes over a temporary tree, through their
// interfaces: the DOS kinds of their failures, files and listings, and
// record replacement on a real disk, names holding a NUL, outputs and
// records with a second hard link, and the identity a run as root takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "textio/host_tree.h"
#include "textio/text_files.h"

namespace quibol {

void PrintTo(const Identity& identity, std::ostream* out) {
  *out << identity.user << ":" << identity.group << " [";
  for (const std::int64_t group : identity.groups)
    *out << " " << group;
  *out << " ]";
}

namespace {

TEST_F(HostTest, FailuresHaveTheKindsDosReports) {
  using T = const TempTree&;
  using F = FileSystem&;
  const std::vector<Failure> failures = {
      {"read a missing file", [](F fs, T t) { fs.open(t.host("missing.txt"), OpenHow::read); },
       ErrorKind::file_not_found},
      {"read in a missing directory",
       [](F fs, T t) { fs.open(t.host("nodir/x.txt"), OpenHow::read); }, ErrorKind::path_not_found},
      {"read through a file", [](F fs, T t) { fs.open(t.host("file.txt/x"), OpenHow::read); },
       ErrorKind::path_not_found},
      {"create in a missing directory",
       [](F fs, T t) { fs.open(t.host("nodir/x.txt"), OpenHow::write); },
       ErrorKind::path_not_found},
      {"read a directory", [](F fs, T t) { fs.open(t.host("dir"), OpenHow::read); },
       ErrorKind::access_denied},
      {"write a directory", [](F fs, T t) { fs.open(t.host("dir"), OpenHow::write); },
       ErrorKind::access_denied},
      {"update a directory", [](F fs, T t) { fs.open(t.host("dir"), OpenHow::update); },
       ErrorKind::access_denied},
      {"write a read-only file", [](F fs, T t) { fs.open(t.host("ro.txt"), OpenHow::write); },
       ErrorKind::access_denied},
      {"update a read-only file", [](F fs, T t) { fs.open(t.host("ro.txt"), OpenHow::update); },
       ErrorKind::access_denied},
      {"create an existing file",
       [](F fs, T t) { fs.open(t.host("file.txt"), OpenHow::create_new); },
       ErrorKind::access_denied},
      {"delete a read-only file", [](F fs, T t) { fs.remove_file(t.host("ro.txt")); },
       ErrorKind::access_denied},
      {"delete a directory", [](F fs, T t) { fs.remove_file(t.host("dir")); },
       ErrorKind::access_denied},
      {"delete a missing file", [](F fs, T t) { fs.remove_file(t.host("missing.txt")); },
       ErrorKind::file_not_found},
      {"delete in a missing directory", [](F fs, T t) { fs.remove_file(t.host("nodir/x")); },
       ErrorKind::path_not_found},
      {"make an existing directory", [](F fs, T t) { fs.make_directory(t.host("dir")); },
       ErrorKind::access_denied},
      {"make a directory over a file", [](F fs, T t) { fs.make_directory(t.host("file.txt")); },
       ErrorKind::access_denied},
      {"make a directory without parent", [](F fs, T t) { fs.make_directory(t.host("no/new")); },
       ErrorKind::path_not_found},
      {"list a missing directory", [](F fs, T t) { entries_of(fs, t.host("missing")); },
       ErrorKind::path_not_found},
      {"list a file", [](F fs, T t) { entries_of(fs, t.host("file.txt")); },
       ErrorKind::path_not_found},
      {"rename a missing file", [](F fs, T t) { fs.rename(t.host("missing"), t.host("x")); },
       ErrorKind::file_not_found},
      {"rename into a missing directory",
       [](F fs, T t) { fs.rename(t.host("file.txt"), t.host("nodir/x")); },
       ErrorKind::path_not_found},
      {"rename over a directory", [](F fs, T t) { fs.rename(t.host("file.txt"), t.host("dir")); },
       ErrorKind::access_denied},
      {"modify a missing file", [](F fs, T t) { fs.open(t.host("missing"), OpenHow::modify); },
       ErrorKind::file_not_found},
  };
  expect_failures(*fs, tree, failures);
}

TEST_F(HostTest, FilesReadWriteSeekAndCut) {
  auto file = fs->open(tree.host("new.txt"), OpenHow::create_new);
  EXPECT_EQ(file->write("hello world", 11), 11u);
  EXPECT_EQ(file->size(), 11u);
  file->seek(6);
  char buffer[16] = {};
  EXPECT_EQ(file->read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(file->read(buffer, sizeof buffer), 0u);
  file->truncate(5);
  file->sync();
  file.reset();
  EXPECT_EQ(tree.contents("new.txt"), "hello");

  fs->open(tree.host("new.txt"), OpenHow::update)->write("J", 1);
  EXPECT_EQ(tree.contents("new.txt"), "Jello");
  fs->open(tree.host("new.txt"), OpenHow::write);
  EXPECT_EQ(tree.contents("new.txt"), "");
}

TEST_F(HostTest, ListingsAndTypes) {
  std::vector<DirEntry> entries = entries_of(*fs, tree.host());
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "dir");
  EXPECT_EQ(entries[0].type, EntryType::directory);
  EXPECT_EQ(entries[1].name, "file.txt");
  EXPECT_EQ(entries[1].type, EntryType::file);
  EXPECT_EQ(entries[1].size, 6u);
  EXPECT_FALSE(entries[1].read_only);
  EXPECT_GT(entries[1].modified, 0);
  EXPECT_EQ(entries[2].name, "ro.txt");
  EXPECT_TRUE(entries[2].read_only);

  EXPECT_EQ(type_of(*fs, tree.host("dir")), EntryType::directory);
  EXPECT_EQ(type_of(*fs, tree.host("file.txt")), EntryType::file);
  EXPECT_EQ(type_of(*fs, tree.host("missing")), EntryType::none);
  EXPECT_EQ(type_of(*fs, tree.host("file.txt/x")), EntryType::none);
  EXPECT_GT(fs->free_bytes(tree.host()), 0u);
}

TEST_F(HostTest, RenameReplacesTheTarget) {
  fs->rename(tree.host("file.txt"), tree.host("dir/inner.txt"));
  EXPECT_EQ(tree.contents("dir/inner.txt"), "file\r\n");
  EXPECT_EQ(type_of(*fs, tree.host("file.txt")), EntryType::none);
}

TEST_F(HostTest, AProgramThatCannotRunRaisesTheKindOfWhatItIs) {
  EXPECT_EQ(kind_raised([&] {
              processes->run_program(tree.host("missing"), {"/C", "x"});
            }),
            ErrorKind::file_not_found);
  EXPECT_EQ(kind_raised([&] { processes->run_program(tree.host("dir"), {}); }),
            ErrorKind::access_denied);
}

TEST_F(HostTest, AReadOnlyRecordIsNotReplaced) {
  TextFiles files(*fs, DosPaths(*fs, *processes));
  EXPECT_EQ(kind_raised([&] { files.replace(files.name(DosPath(tree.host("ro.txt")))); }),
            ErrorKind::access_denied);
  EXPECT_EQ(tree.contents("ro.txt"), "kept\r\n");
  EXPECT_EQ(entries_of(*fs, tree.host()).size(), 3u) << "no temporary file was made";
}

// A NUL would cut the name short where the system takes it, so that
// "QUIBOL.IDX\0" opened the index itself: every call that takes a name
// refuses one that holds a NUL, before the system sees any of it.
TEST_F(HostTest, ANameHoldingANulReachesNothing) {
  const auto cut = [&](const std::string& name, const std::string& rest) {
    return tree.host(name) + std::string(1, '\0') + rest;
  };
  struct Call {
    const char* what;
    std::function<void()> call;
  };
  const std::vector<Call> calls = {
      {"read", [&] { fs->open(cut("file.txt", ".DAT"), OpenHow::read); }},
      {"read a named file", [&] { fs->open(cut("file.txt", ".DAT"), OpenHow::read_named); }},
      {"write", [&] { fs->open(cut("file.txt", ".DAT"), OpenHow::write); }},
      {"update", [&] { fs->open(cut("file.txt", ".DAT"), OpenHow::update); }},
      {"modify", [&] { fs->open(cut("file.txt", ".DAT"), OpenHow::modify); }},
      {"create", [&] { fs->open(cut("new.txt", ".DAT"), OpenHow::create_new); }},
      {"look at", [&] { type_of(*fs, cut("dir", "x")); }},
      {"list", [&] { entries_of(*fs, cut("dir", "x")); }},
      {"visit", [&] { fs->list(cut("dir", "x"), Listing::names, [](const DirEntry&) {}); }},
      {"delete", [&] { fs->remove_file(cut("file.txt", ".OLD")); }},
      {"make a directory", [&] { fs->make_directory(cut("newdir", "x")); }},
      {"rename from", [&] { fs->rename(cut("file.txt", "x"), tree.host("moved.txt")); }},
      {"rename onto", [&] { fs->rename(tree.host("file.txt"), cut("dir/inner.txt", "x")); }},
      {"flush a directory", [&] { sync_directory(*fs, cut("dir", "x")); }},
      {"flush a batch", [&] { fs->sync_batch(cut("dir", "x")); }},
      {"lock", [&] { fs->try_lock(cut("lock", "x")); }},
      {"free space", [&] { fs->free_bytes(cut("dir", "x")); }},
      {"run", [&] { processes->run_program(cut("dir", "x"), {}); }},
  };
  const auto before = tree.snapshot();
  for (const Call& c : calls) {
    const std::optional<Error> error = error_raised(c.call);
    if (!error) {
      ADD_FAILURE() << c.what << ": nothing raised";
      continue;
    }
    EXPECT_EQ(error->kind(), ErrorKind::bad_file_name) << c.what;
    EXPECT_EQ(error->reason(), "invalid name") << c.what;
  }
  EXPECT_EQ(tree.snapshot(), before);
  // The failure's own path is still told in full when it is reported.
  EXPECT_EQ(fs->full_path(cut("file.txt", ".DAT")), cut("file.txt", ".DAT"));
}

// The board may keep hard-linked backups of its files. An output written
// anew (PLAYERS.LST, WINNER.DAT, the listing) gets a file of its own in
// place of one with another name, so the other name keeps what it held; a
// read-only one is still refused.
TEST_F(HostTest, AnOutputWithASecondLinkGetsAFileOfItsOwn) {
  std::filesystem::create_hard_link(tree.at("file.txt"), tree.at("backup.txt"));
  std::filesystem::create_hard_link(tree.at("ro.txt"), tree.at("ro-backup.txt"));
  {
    const auto output = fs->open(tree.host("file.txt"), OpenHow::write);
    EXPECT_EQ(output->size(), 0u);
    EXPECT_EQ(output->write("new\r\n", 5), 5u);
  }
  EXPECT_EQ(tree.contents("file.txt"), "new\r\n");
  EXPECT_EQ(tree.contents("backup.txt"), "file\r\n");
  EXPECT_EQ(kind_raised([&] { fs->open(tree.host("ro.txt"), OpenHow::write); }),
            ErrorKind::access_denied);
  EXPECT_EQ(tree.contents("ro.txt"), "kept\r\n");
  EXPECT_EQ(tree.names(),
            (std::vector<std::string>{"backup.txt", "dir", "file.txt", "ro-backup.txt", "ro.txt"}))
      << "no temporary file is left";
}

// A record is replaced by a rename, never written through: the backup a
// hard link keeps of it stays as it was.
TEST_F(HostTest, ARecordWithASecondLinkIsReplacedAndItsBackupKept) {
  tree.write("17.DAT", "old\r\n");
  std::filesystem::create_hard_link(tree.at("17.DAT"), tree.at("17.BAK"));
  TextFiles files(*fs, DosPaths(*fs, *processes));
  Replacement record = files.replace(files.name(DosPath(tree.host("17.DAT"))));
  record.write_line("new");
  record.commit();
  EXPECT_EQ(tree.contents("17.DAT"), "new\r\n");
  EXPECT_EQ(tree.contents("17.BAK"), "old\r\n");
  EXPECT_EQ(tree.names().size(), 5u) << "no temporary file is left";
}

// The identity of the home's owner, as a login of his gives it, but never
// with group root; with no group but root there is none to take.
TEST(OwnerIdentity, IsALoginsWithoutGroupRoot) {
  constexpr std::int64_t owner = 4242;
  struct Row {
    const char* what;
    std::optional<Account> account;
    std::int64_t home_group;
    std::optional<Identity> identity;  // nothing: refused
  };
  const std::vector<Row> rows = {
      {"an account", Account{4343, {4343, 27}}, 4343, Identity{owner, 4343, {4343, 27}}},
      {"an account, the home left with group root", Account{4343, {4343}}, 0,
       Identity{owner, 4343, {4343}}},
      {"an account in group root too", Account{4343, {4343, 0, 27}}, 4343,
       Identity{owner, 4343, {4343, 27}}},
      {"an account whose group is root", Account{0, {0, 4344, 4345}}, 4343,
       Identity{owner, 4344, {4344, 4345}}},
      {"an account in no group but root", Account{0, {0}}, 4343, Identity{owner, 4343, {}}},
      {"an account in no group but root, the home's root", Account{0, {0}}, 0, std::nullopt},
      {"no account", std::nullopt, 4343, Identity{owner, 4343, {}}},
      {"no account, the home's group root", std::nullopt, 0, std::nullopt},
  };
  for (const Row& row : rows) {
    std::optional<Identity> identity;
    const std::optional<Error> error = error_raised(
        [&] { identity = owner_identity("/srv/bbs", owner, row.account, row.home_group); });
    EXPECT_EQ(identity, row.identity) << row.what;
    if (!row.identity) {
      ASSERT_TRUE(error) << row.what;
      EXPECT_EQ(error->kind(), ErrorKind::access_denied) << row.what;
      EXPECT_EQ(error->detail(),
                "run as root in /srv/bbs: its owner has no group but root: give the home a "
                "group of its own (chown bbs:bbs)")
          << row.what;
    }
  }
}

}  // namespace
}  // namespace quibol
