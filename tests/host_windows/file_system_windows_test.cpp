// The Windows host file system over a temporary directory: the DOS kinds of
// its failures, bytes as they are, device names that are ordinary files,
// paths past MAX_PATH, links that are never followed, 8.3 aliases that are
// not a file's name, replaces and opens held off by another handle, the
// read-only attribute, the lock, and names in code page 437.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "base/error.h"
#include "host/file_system.h"
#include "host_windows/tree.h"
#include "support/raised.h"

namespace quibol {
namespace {

std::string read_all(HostFile& file) {
  std::string bytes;
  char buffer[512];
  while (const std::size_t got = file.read(buffer, sizeof buffer))
    bytes.append(buffer, got);
  return bytes;
}

void write_all(FileSystem& fs, const std::string& path, const std::string& bytes) {
  const auto file = fs.open(path, OpenHow::write);
  ASSERT_EQ(file->write(bytes.data(), bytes.size()), bytes.size()) << path;
}

std::vector<std::string> names_in(FileSystem& fs, const std::string& directory) {
  std::vector<std::string> names;
  for (const DirEntry& entry : entries_of(fs, directory))
    names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<DirEntry> entry_named(FileSystem& fs, const std::string& directory,
                                    const std::string& name) {
  for (const DirEntry& entry : entries_of(fs, directory)) {
    if (entry.name == name)
      return entry;
  }
  return std::nullopt;
}

class WindowsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(tree.make_file("file.txt", "file\r\n"));
    ASSERT_TRUE(::CreateDirectoryW(tree.wide_at("dir").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(tree.make_file("dir\\inner.txt"));
  }

  Tree tree;
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
};

struct Failure {
  std::string what;
  std::function<void(FileSystem&, const Tree&)> call;
  ErrorKind kind;
};

void expect_failures(FileSystem& fs, const Tree& tree, const std::vector<Failure>& failures) {
  for (const Failure& failure : failures) {
    EXPECT_EQ(kind_raised([&] { failure.call(fs, tree); }), failure.kind) << failure.what;
  }
}

using T = const Tree&;
using F = FileSystem&;

TEST_F(WindowsFilesTest, FailuresHaveTheKindsDosReports) {
  std::vector<Failure> failures = {
      {"read a missing file", [](F fs, T t) { fs.open(t.at("missing.txt"), OpenHow::read); },
       ErrorKind::file_not_found},
      {"read in a missing directory",
       [](F fs, T t) { fs.open(t.at("nodir/x.txt"), OpenHow::read); }, ErrorKind::path_not_found},
      {"read through a file", [](F fs, T t) { fs.open(t.at("file.txt/x"), OpenHow::read); },
       ErrorKind::path_not_found},
      {"create in a missing directory",
       [](F fs, T t) { fs.open(t.at("nodir/x.txt"), OpenHow::write); }, ErrorKind::path_not_found},
      {"read a directory", [](F fs, T t) { fs.open(t.at("dir"), OpenHow::read); },
       ErrorKind::access_denied},
      {"write a directory", [](F fs, T t) { fs.open(t.at("dir"), OpenHow::write); },
       ErrorKind::access_denied},
      {"update a directory", [](F fs, T t) { fs.open(t.at("dir"), OpenHow::update); },
       ErrorKind::access_denied},
      {"create an existing file", [](F fs, T t) { fs.open(t.at("file.txt"), OpenHow::create_new); },
       ErrorKind::access_denied},
      {"modify a missing file", [](F fs, T t) { fs.open(t.at("missing"), OpenHow::modify); },
       ErrorKind::file_not_found},
      {"delete a directory", [](F fs, T t) { fs.remove_file(t.at("dir")); },
       ErrorKind::access_denied},
      {"delete a missing file", [](F fs, T t) { fs.remove_file(t.at("missing.txt")); },
       ErrorKind::file_not_found},
      {"delete in a missing directory", [](F fs, T t) { fs.remove_file(t.at("nodir/x")); },
       ErrorKind::path_not_found},
      {"make an existing directory", [](F fs, T t) { fs.make_directory(t.at("dir")); },
       ErrorKind::access_denied},
      {"make a directory over a file", [](F fs, T t) { fs.make_directory(t.at("file.txt")); },
       ErrorKind::access_denied},
      {"make a directory without parent", [](F fs, T t) { fs.make_directory(t.at("no/new")); },
       ErrorKind::path_not_found},
      {"list a missing directory", [](F fs, T t) { entries_of(fs, t.at("missing")); },
       ErrorKind::path_not_found},
      {"list a file", [](F fs, T t) { entries_of(fs, t.at("file.txt")); },
       ErrorKind::path_not_found},
      {"rename a missing file", [](F fs, T t) { fs.rename(t.at("missing"), t.at("x")); },
       ErrorKind::file_not_found},
      {"rename into a missing directory",
       [](F fs, T t) { fs.rename(t.at("file.txt"), t.at("nodir/x")); }, ErrorKind::path_not_found},
      {"rename over a directory", [](F fs, T t) { fs.rename(t.at("file.txt"), t.at("dir")); },
       ErrorKind::access_denied},
      {"flush a missing directory", [](F fs, T t) { sync_directory(fs, t.at("missing")); },
       ErrorKind::file_not_found},
      {"free space of a missing directory", [](F fs, T t) { fs.free_bytes(t.at("missing")); },
       ErrorKind::file_not_found},
  };
  // Wine shows the Unix side's devices as files of drive Z:, which open as
  // devices do; Windows has none in its file system.
  if (under_wine()) {
    failures.push_back({"read a device", [](F fs, T) { fs.open("Z:/dev/zero", OpenHow::read); },
                        ErrorKind::file_not_found});
    failures.push_back({"write a device", [](F fs, T) { fs.open("Z:/dev/full", OpenHow::write); },
                        ErrorKind::access_denied});
  }
  expect_failures(*fs, tree, failures);
  EXPECT_EQ(tree.contents("file.txt"), "file\r\n");
}

// Bytes go to the disk and come back as they are, with no CRT text mode
// between: carriage returns, line feeds and the DOS end-of-file byte.
TEST_F(WindowsFilesTest, FilesHoldBytesAsTheyAre) {
  const std::string bytes(
      "A\r\nB\nC\x1a"
      "D\0\xdb\xe1\r\n",
      12);
  write_all(*fs, tree.at("bytes.dat"), bytes);
  EXPECT_EQ(tree.contents("bytes.dat"), bytes);
  EXPECT_EQ(read_all(*fs->open(tree.at("bytes.dat"), OpenHow::read)), bytes);

  // Update cuts nothing; write cuts everything.
  {
    const auto file = fs->open(tree.at("bytes.dat"), OpenHow::update);
    EXPECT_EQ(file->size(), bytes.size());
    file->seek(1);
    ASSERT_EQ(file->write("-", 1), 1u);
  }
  EXPECT_EQ(tree.contents("bytes.dat"), "A-\nB\nC\x1a" + bytes.substr(7));
  fs->open(tree.at("bytes.dat"), OpenHow::write);
  EXPECT_EQ(tree.contents("bytes.dat"), "");
}

// A cut leaves the file position where it was, as it does on the other
// hosts, though Windows cuts at the file position.
TEST_F(WindowsFilesTest, CuttingKeepsTheFilePosition) {
  const auto file = fs->open(tree.at("cut.dat"), OpenHow::update);
  ASSERT_EQ(file->write("0123456789", 10), 10u);
  file->seek(8);
  file->truncate(4);
  EXPECT_EQ(file->size(), 4u);
  ASSERT_EQ(file->write("X", 1), 1u);
  file->sync();
  EXPECT_EQ(file->size(), 9u);
  EXPECT_EQ(tree.contents("cut.dat"), std::string("0123\0\0\0\0X", 9));
}

// Through the literal form the names DOS keeps for devices, and names that
// end in a dot or a space, are files like any other: a player's id may be
// one.
TEST_F(WindowsFilesTest, DeviceNamesAreOrdinaryFiles) {
  for (const std::string name : {"CON", "NUL", "AUX", "PRN", "COM1", "COM1.DAT", "LPT1.TXT",
                                 "con.txt", "TRAIL.", "SPACE "}) {
    const std::string path = tree.at(name);
    write_all(*fs, path, "player " + name);
    EXPECT_EQ(type_of(*fs, path), EntryType::file) << name;
    EXPECT_EQ(read_all(*fs->open(path, OpenHow::read)), "player " + name) << name;
    const std::optional<DirEntry> listed = entry_named(*fs, tree.path(), name);
    ASSERT_TRUE(listed) << name;
    EXPECT_EQ(listed->size, 7 + name.size()) << name;
    fs->remove_file(path);
    EXPECT_EQ(type_of(*fs, path), EntryType::none) << name;
  }
  EXPECT_EQ(names_in(*fs, tree.path()), (std::vector<std::string>{"dir", "file.txt"}));
}

TEST_F(WindowsFilesTest, PathsPastMaxPathWork) {
  std::string directory = tree.path();
  while (directory.size() <= MAX_PATH) {
    directory += "\\" + std::string(60, 'D');
    fs->make_directory(directory);
  }
  const std::string path = directory + "\\PLAYER.DAT";
  write_all(*fs, path, "long");
  EXPECT_EQ(read_all(*fs->open(path, OpenHow::read)), "long");
  EXPECT_EQ(type_of(*fs, path), EntryType::file);
  EXPECT_EQ(names_in(*fs, directory), std::vector<std::string>{"PLAYER.DAT"});
  EXPECT_GT(fs->free_bytes(directory), 0u);
  sync_directory(*fs, directory);

  write_all(*fs, directory + "\\NEW.DAT", "new");
  fs->rename(directory + "\\NEW.DAT", path);
  EXPECT_EQ(read_all(*fs->open(path, OpenHow::read)), "new");
  fs->remove_file(path);
  EXPECT_TRUE(entries_of(*fs, directory).empty());
}

// Wine shows a Unix link to a file as the file itself, and opens what it
// leads to; the program never reads, writes or creates through one, but
// where the user named the file himself.
TEST_F(WindowsFilesTest, NothingGoesThroughALink) {
  tree.make_file("target.txt", "target\r\n");
  tree.make_file("gone.txt");
  ASSERT_NO_FATAL_FAILURE(tree.make_link("target.txt", "link.txt"));
  ASSERT_NO_FATAL_FAILURE(tree.make_link("dir", "dirlink"));
  ASSERT_NO_FATAL_FAILURE(tree.make_link("gone.txt", "dangling.txt"));
  // Wine's final path of a name drops the dots it ends in.
  ASSERT_NO_FATAL_FAILURE(tree.make_link("target.txt", "target.txt."));
  ASSERT_TRUE(::DeleteFileW(tree.literal("gone.txt").c_str()));

  expect_failures(
      *fs, tree,
      {
          {"read a link named as its target and a dot",
           [](F fs, T t) { fs.open(t.at("target.txt."), OpenHow::read); },
           ErrorKind::file_not_found},
          {"write a link named as its target and a dot",
           [](F fs, T t) { fs.open(t.at("target.txt."), OpenHow::write); },
           ErrorKind::access_denied},
          {"read a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::read); },
           ErrorKind::file_not_found},
          {"write a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::write); },
           ErrorKind::access_denied},
          {"update a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::update); },
           ErrorKind::access_denied},
          {"modify a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::modify); },
           ErrorKind::access_denied},
          {"create over a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::create_new); },
           ErrorKind::access_denied},
          {"lock a link", [](F fs, T t) { fs.try_lock(t.at("link.txt")); },
           ErrorKind::access_denied},
          {"read a link to a directory", [](F fs, T t) { fs.open(t.at("dirlink"), OpenHow::read); },
           ErrorKind::access_denied},
          {"read a link to nothing",
           [](F fs, T t) { fs.open(t.at("dangling.txt"), OpenHow::read); },
           ErrorKind::file_not_found},
          {"write a link to nothing",
           [](F fs, T t) { fs.open(t.at("dangling.txt"), OpenHow::write); },
           ErrorKind::access_denied},
          {"update a link to nothing",
           [](F fs, T t) { fs.open(t.at("dangling.txt"), OpenHow::update); },
           ErrorKind::access_denied},
          {"lock a link to nothing", [](F fs, T t) { fs.try_lock(t.at("dangling.txt")); },
           ErrorKind::access_denied},
      });
  EXPECT_EQ(tree.contents("target.txt"), "target\r\n");
  EXPECT_EQ(tree.contents("gone.txt"), "(none)");

  // A file the user named is read where the link leads.
  EXPECT_EQ(read_all(*fs->open(tree.at("link.txt"), OpenHow::read_named)), "target\r\n");
  // Listed and looked at, a link is what it leads to, as on the other hosts.
  EXPECT_EQ(type_of(*fs, tree.at("link.txt")), EntryType::file);
  EXPECT_EQ(type_of(*fs, tree.at("dirlink")), EntryType::directory);
  EXPECT_EQ(type_of(*fs, tree.at("dangling.txt")), EntryType::none);
  const std::optional<DirEntry> link = entry_named(*fs, tree.path(), "link.txt");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->type, EntryType::file);
  EXPECT_EQ(link->size, 8u);
  const std::optional<DirEntry> dirlink = entry_named(*fs, tree.path(), "dirlink");
  ASSERT_TRUE(dirlink);
  EXPECT_EQ(dirlink->type, EntryType::directory);
  // A directory reached through a link is a directory like any other.
  write_all(*fs, tree.at("dirlink\\through.txt"), "in dir");
  EXPECT_EQ(tree.contents("dir\\through.txt"), "in dir");
}

// A long name has an 8.3 alias where the volume keeps them (wine makes one
// up for every long name): a record asked for by the alias, "1234~1" for
// 1234567890, is another player's and is not opened, but by a name the
// user gave himself.
TEST_F(WindowsFilesTest, AShortNameOfAnotherFileIsNotItsName) {
  tree.make_file("1234567890.DAT", "long\r\n");
  wchar_t short_path[MAX_PATH];
  const DWORD length =
      ::GetShortPathNameW(tree.literal("1234567890.DAT").c_str(), short_path, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::wstring short_form(short_path, length);
  const std::string alias = dos_from_wide(short_form.substr(short_form.find_last_of(L'\\') + 1));
  if (alias == "1234567890.DAT")
    GTEST_SKIP() << "this volume keeps no short names";
  struct Open {
    OpenHow how;
    ErrorKind refusal;
  };
  for (const Open& open : {Open{OpenHow::read, ErrorKind::file_not_found},
                           Open{OpenHow::write, ErrorKind::access_denied},
                           Open{OpenHow::update, ErrorKind::access_denied},
                           Open{OpenHow::modify, ErrorKind::access_denied}}) {
    const std::optional<Error> error = error_raised([&] { fs->open(tree.at(alias), open.how); });
    ASSERT_TRUE(error) << alias << " opened " << static_cast<int>(open.how);
    EXPECT_EQ(error->kind(), open.refusal) << static_cast<int>(open.how);
    EXPECT_EQ(error->reason(), "the short name of another file") << static_cast<int>(open.how);
  }
  EXPECT_EQ(tree.contents("1234567890.DAT"), "long\r\n");
  EXPECT_EQ(read_all(*fs->open(tree.at(alias), OpenHow::read_named)), "long\r\n");
  // The long name itself, in any case, is the file's own.
  EXPECT_EQ(read_all(*fs->open(tree.at("1234567890.dat"), OpenHow::read)), "long\r\n");
}

// Deleting or replacing a link takes the link away, never what it leads to.
TEST_F(WindowsFilesTest, DeletingOrReplacingALinkLeavesItsTarget) {
  tree.make_file("target.txt", "target\r\n");
  tree.make_file("gone.txt");
  tree.make_file("new.txt", "new\r\n");
  for (const char* link : {"deleted.txt", "replaced.txt"})
    ASSERT_NO_FATAL_FAILURE(tree.make_link("target.txt", link));
  ASSERT_NO_FATAL_FAILURE(tree.make_link("gone.txt", "dangling.txt"));
  ASSERT_NO_FATAL_FAILURE(tree.make_link("dir", "dirlink"));
  ASSERT_TRUE(::DeleteFileW(tree.literal("gone.txt").c_str()));

  fs->remove_file(tree.at("deleted.txt"));
  fs->remove_file(tree.at("dangling.txt"));
  fs->rename(tree.at("new.txt"), tree.at("replaced.txt"));
  // Wine cannot take a link to a directory away without the directory;
  // the directory stays either way.
  kind_raised([&] { fs->remove_file(tree.at("dirlink")); });

  EXPECT_EQ(tree.contents("target.txt"), "target\r\n");
  EXPECT_EQ(tree.contents("replaced.txt"), "new\r\n");
  EXPECT_EQ(tree.contents("gone.txt"), "(none)");
  EXPECT_EQ(tree.contents("dir\\inner.txt"), "");
  EXPECT_EQ(type_of(*fs, tree.at("deleted.txt")), EntryType::none);
  // The name of the link to nothing is free again.
  fs->open(tree.at("dangling.txt"), OpenHow::create_new);
  EXPECT_EQ(tree.contents("gone.txt"), "(none)");
  const std::vector<std::string> names = names_in(*fs, tree.path());
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& name) {
    return name.starts_with("~");
  })) << "a spare file was left behind";
}

// Windows refuses to replace or open a file another process holds open
// without sharing what is asked, as a virus scanner or the game may for a
// moment: the call is tried again for about a second before it fails, and
// a record is then passed over or the program's recovery left to take over.
TEST_F(WindowsFilesTest, AReplaceOrAnOpenWaitsForAHolderToLetGo) {
  struct Call {
    std::string what;
    DWORD holder_shares;  // what the holder lets other handles do
    std::function<void(FileSystem&, const Tree&)> call;
    std::string done;  // what target.dat then holds
  };
  const std::vector<Call> calls = {
      // Held as a scanner holds it, with no deletion shared.
      {"replace", FILE_SHARE_READ | FILE_SHARE_WRITE,
       [](F fs, T t) { fs.rename(t.at("new.dat"), t.at("target.dat")); }, "new"},
      {"read", 0,
       [](F fs, T t) { EXPECT_EQ(read_all(*fs.open(t.at("target.dat"), OpenHow::read)), "old"); },
       "old"},
      {"write", FILE_SHARE_READ, [](F fs, T t) { write_all(fs, t.at("target.dat"), "new"); },
       "new"},
      {"modify", FILE_SHARE_READ, [](F fs, T t) { fs.open(t.at("target.dat"), OpenHow::modify); },
       "old"},
  };
  struct Holder {
    std::string what;
    std::optional<std::chrono::milliseconds> lets_go_after;
  };
  for (const Call& call : calls) {
    for (const Holder& holder : std::vector<Holder>{{"lets go", std::chrono::milliseconds(300)},
                                                    {"holds on", std::nullopt}}) {
      const std::string what = call.what + ", " + holder.what;
      tree.make_file("target.dat", "old");
      tree.make_file("new.dat", "new");
      const HANDLE held =
          ::CreateFileW(tree.literal("target.dat").c_str(), GENERIC_READ, call.holder_shares,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << what;
      const auto start = std::chrono::steady_clock::now();
      std::thread letting_go;
      if (holder.lets_go_after) {
        letting_go = std::thread([&] {
          std::this_thread::sleep_for(*holder.lets_go_after);
          ::CloseHandle(held);
        });
      }
      const std::optional<ErrorKind> raised = kind_raised([&] { call.call(*fs, tree); });
      const auto waited = std::chrono::steady_clock::now() - start;
      if (letting_go.joinable()) {
        letting_go.join();
        EXPECT_EQ(raised, std::nullopt) << what;
        EXPECT_GE(waited, *holder.lets_go_after) << what;
        EXPECT_EQ(tree.contents("target.dat"), call.done) << what;
      } else {
        ::CloseHandle(held);
        EXPECT_EQ(raised, ErrorKind::access_denied) << what;
        EXPECT_GE(waited, std::chrono::milliseconds(900)) << what;
        // It gives up: a generous bound, for a loaded machine.
        EXPECT_LT(waited, std::chrono::seconds(30)) << what;
        EXPECT_EQ(tree.contents("target.dat"), "old") << what;
        EXPECT_EQ(tree.contents("new.dat"), "new") << what;
      }
    }
  }
  // What no holder causes is raised at once.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kind_raised([&] { fs->rename(tree.at("file.txt"), tree.at("dir")); }),
            ErrorKind::access_denied);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

// The read-only attribute is DOS's; the owner's write bit stands for it.
TEST_F(WindowsFilesTest, TheReadOnlyAttributeRefusesWritingAndDeleting) {
  tree.make_file("ro.txt", "kept\r\n");
  fs->open(tree.at("ro.txt"), OpenHow::modify)->set_owner({0444});
  EXPECT_NE(::GetFileAttributesW(tree.wide_at("ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  expect_failures(
      *fs, tree,
      {
          {"write", [](F fs, T t) { fs.open(t.at("ro.txt"), OpenHow::write); },
           ErrorKind::access_denied},
          {"update", [](F fs, T t) { fs.open(t.at("ro.txt"), OpenHow::update); },
           ErrorKind::access_denied},
          {"modify", [](F fs, T t) { fs.open(t.at("ro.txt"), OpenHow::modify); },
           ErrorKind::access_denied},
          {"delete", [](F fs, T t) { fs.remove_file(t.at("ro.txt")); }, ErrorKind::access_denied},
      });
  EXPECT_EQ(tree.contents("ro.txt"), "kept\r\n");
  const auto read = fs->open(tree.at("ro.txt"), OpenHow::read);
  EXPECT_EQ(read->owner().permissions, 0444u);
  const std::optional<DirEntry> listed = entry_named(*fs, tree.path(), "ro.txt");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->read_only);

  // Given the bits of a writable file, it is writable again. Windows files
  // have no owner to lose.
  {
    const auto replacement = fs->open(tree.at("copy.txt"), OpenHow::create_new);
    EXPECT_TRUE(replacement->set_owner(read->owner()));
    EXPECT_EQ(replacement->owner().permissions, 0444u);
    EXPECT_TRUE(replacement->set_owner({0644}));
    EXPECT_EQ(replacement->owner().permissions, 0644u);
  }
  EXPECT_EQ(::GetFileAttributesW(tree.wide_at("copy.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  fs->remove_file(tree.at("copy.txt"));
  EXPECT_EQ(type_of(*fs, tree.at("copy.txt")), EntryType::none);
}

// Windows enforces its locks on everyone; only the program opens the lock
// file, so the game never meets it.
TEST_F(WindowsFilesTest, TheLockIsExclusiveAndGoesWithItsHolder) {
  const std::string path = tree.at("~QUIBOL.LCK");
  std::unique_ptr<HostLock> held = fs->try_lock(path);
  ASSERT_TRUE(held);
  EXPECT_FALSE(fs->try_lock(path));
  EXPECT_FALSE(make_host_file_system()->try_lock(path));
  EXPECT_EQ(type_of(*fs, path), EntryType::file);
  held.reset();
  EXPECT_EQ(type_of(*fs, path), EntryType::none);

  held = fs->try_lock(path);
  ASSERT_TRUE(held);
  held->keep_file();
  held.reset();
  EXPECT_EQ(type_of(*fs, path), EntryType::file);
  // The file left there is locked again by the next run, and goes with it.
  held = fs->try_lock(path);
  ASSERT_TRUE(held);
  EXPECT_FALSE(fs->try_lock(path));
  held.reset();
  EXPECT_EQ(type_of(*fs, path), EntryType::none);
}

// Names are code page 437 bytes in the program and UTF-16 on the disk.
TEST_F(WindowsFilesTest, NamesInCodePage437ComeBackAsTheyWent) {
  struct Name {
    std::string dos;
    std::wstring windows;
  };
  const std::vector<Name> names = {
      {"\x81"
       "BER.DAT",
       L"\u00FC"
       L"BER.DAT"},
      {"\x9A"
       "MLAUT.TXT",
       L"\u00DC"
       L"MLAUT.TXT"},
      {"STRA\xE1"
       "E.BBS",
       L"STRA\u00DF"
       L"E.BBS"},
      {"\xDB\xB0.ANS", L"\u2588\u2591.ANS"},
  };
  const std::string directory = tree.at("names");
  fs->make_directory(directory);
  std::vector<std::string> made;
  for (const Name& name : names) {
    write_all(*fs, directory + "\\" + name.dos, name.dos);
    EXPECT_NE(::GetFileAttributesW((tree.wide_at("names") + L"\\" + name.windows).c_str()),
              INVALID_FILE_ATTRIBUTES)
        << name.dos;
    made.push_back(name.dos);
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(names_in(*fs, directory), made);
  std::vector<std::string> visited;
  fs->list(directory, Listing::names, [&](const DirEntry& entry) {
    const std::string& name = entry.name;
    visited.push_back(name);
    EXPECT_EQ(read_all(*fs->open(directory + "\\" + name, OpenHow::read)), name);
  });
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, made);
}

TEST_F(WindowsFilesTest, ListingsTellWhatTheEntriesAre) {
  tree.make_file("sized.dat", std::string(70000, 'x'));
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::optional<DirEntry> file = entry_named(*fs, tree.path(), "sized.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->type, EntryType::file);
  EXPECT_EQ(file->size, 70000u);
  EXPECT_FALSE(file->read_only);
  EXPECT_LE(std::abs(file->modified - now), 60);
  const std::optional<DirEntry> dir = entry_named(*fs, tree.path(), "dir");
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->type, EntryType::directory);
  EXPECT_EQ(type_of(*fs, tree.at("dir")), EntryType::directory);
  EXPECT_EQ(type_of(*fs, tree.at("sized.dat")), EntryType::file);
  // Wine has no attributes for the Unix side's devices.
  if (under_wine()) {
    EXPECT_EQ(type_of(*fs, "Z:/dev/zero"), EntryType::other);
  }
}

// A visit may rename or remove the entry it is given; every entry there
// before is visited once.
TEST_F(WindowsFilesTest, AVisitMayRemoveOrRenameWhatItIsGiven) {
  const std::string directory = tree.at("many");
  fs->make_directory(directory);
  for (int i = 0; i < 200; ++i)
    write_all(*fs, directory + "\\~S" + std::to_string(i) + ".DAT", "");
  std::vector<std::string> visited;
  fs->list(directory, Listing::names, [&](const DirEntry& entry) {
    const std::string& name = entry.name;
    if (!name.starts_with("~S"))
      return;
    visited.push_back(name);
    const std::string path = directory + "\\" + name;
    if (name.size() % 2 == 0)
      fs->remove_file(path);
    else
      fs->rename(path, directory + "\\" + name.substr(2));
  });
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(std::unique(visited.begin(), visited.end()), visited.end());
  EXPECT_EQ(visited.size(), 200u);
  for (const std::string& name : names_in(*fs, directory))
    EXPECT_FALSE(name.starts_with("~S")) << name;
}

// Relative paths are taken from the current directory, as every host takes
// them, and the full path is the usual one, for the sysop to read.
TEST_F(WindowsFilesTest, RelativePathsAreTakenFromTheCurrentDirectory) {
  wchar_t before[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryW(tree.wide_at("dir").c_str()));
  write_all(*fs, "REL.DAT", "relative");
  write_all(*fs, "..\\UP.DAT", "up");
  const std::string full = fs->full_path("./REL.DAT");
  ::SetCurrentDirectoryW(before);
  EXPECT_EQ(tree.contents("dir\\REL.DAT"), "relative");
  EXPECT_EQ(tree.contents("UP.DAT"), "up");
  EXPECT_EQ(full, tree.at("dir\\REL.DAT"));
}

TEST_F(WindowsFilesTest, BatchesAndDirectoriesAreFlushed) {
  const auto batch = fs->sync_batch(tree.path());
  for (const char* name : {"A.DAT", "B.DAT"}) {
    const auto file = fs->open(tree.at(name), OpenHow::create_new);
    ASSERT_EQ(file->write("data", 4), 4u);
    batch->add(*file);
  }
  batch->sync();
  sync_directory(*fs, tree.path());
  EXPECT_EQ(tree.contents("A.DAT"), "data");
  EXPECT_EQ(tree.contents("B.DAT"), "data");
  EXPECT_GT(fs->free_bytes(tree.path()), 0u);
  EXPECT_NE(fs->random_number(), fs->random_number());
}

}  // namespace
}  // namespace quibol
