// The POSIX host beyond what every host shares: links, pipes and devices
// never opened as files, the handle limit, the umask and permission bits of
// new and replaced files and of those that take the place of a hard-linked
// output, owners given and kept, the names of users, the process
// environment, and what a child is handed; the judgment of a write as the
// kernel makes it, the lock asked about without being taken, and the files
// of a directory kept open.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/clock.h"
#include "host/process.h"
#include "support/posix/kernel_refusals.h"
#include "support/posix/scoped_environment.h"
#include "textio/host_tree.h"
#include "textio/text_files.h"

namespace quibol {
namespace {

unsigned mode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

struct Owner {
  uid_t user;
  gid_t group;
  unsigned mode;
  bool operator==(const Owner&) const = default;
};

void PrintTo(const Owner& owner, std::ostream* out) {
  *out << owner.user << ":" << owner.group << " " << std::oct << owner.mode << std::dec;
}

Owner owner_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, static_cast<unsigned>(status.st_mode & 07777)};
}

ino_t inode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// A user and a group with no other file of theirs.
constexpr uid_t board_user = 4242;
constexpr gid_t board_group = 4343;
constexpr uid_t third_user = 4444;

// As root, the test acts with the effective ids of the board's user for as
// long as the object lives, as a run that gave up root's identity does;
// any other user acts as himself.
class ActingAsBoardUser {
 public:
  ActingAsBoardUser() : root_(::geteuid() == 0) {
    if (root_) {
      EXPECT_EQ(::setegid(board_group), 0);
      EXPECT_EQ(::seteuid(board_user), 0);
    }
  }
  ~ActingAsBoardUser() {
    if (root_) {
      EXPECT_EQ(::seteuid(0), 0);
      EXPECT_EQ(::setegid(0), 0);
    }
  }
  ActingAsBoardUser(const ActingAsBoardUser&) = delete;
  ActingAsBoardUser& operator=(const ActingAsBoardUser&) = delete;

 private:
  bool root_;
};

// A file is never opened through a link or when it is not a regular file.
TEST_F(HostTest, LinksPipesAndDevicesAreNotFiles) {
  ASSERT_EQ(::symlink("file.txt", tree.host("link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.host("pipe").c_str(), 0644), 0);
  using T = const TempTree&;
  using F = FileSystem&;
  const std::vector<Failure> failures = {
      {"read through a link", [](F fs, T t) { fs.open(t.host("link.txt"), OpenHow::read); },
       ErrorKind::file_not_found},
      {"write through a link", [](F fs, T t) { fs.open(t.host("link.txt"), OpenHow::write); },
       ErrorKind::access_denied},
      {"update through a link", [](F fs, T t) { fs.open(t.host("link.txt"), OpenHow::update); },
       ErrorKind::access_denied},
      {"read a pipe", [](F fs, T t) { fs.open(t.host("pipe"), OpenHow::read); },
       ErrorKind::file_not_found},
      {"write a pipe nobody reads", [](F fs, T t) { fs.open(t.host("pipe"), OpenHow::write); },
       ErrorKind::access_denied},
      {"write a device", [](F fs, T) { fs.open("/dev/full", OpenHow::write); },
       ErrorKind::access_denied},
  };

  expect_failures(*fs, tree, failures);
  EXPECT_EQ(type_of(*fs, "/dev/null"), EntryType::other);
}

TEST_F(HostTest, NoFreeHandleIsTooManyFiles) {
#if defined(__SANITIZE_ADDRESS__)
  // With every handle taken, the sanitizers' own checks of the exception
  // being thrown cannot open the pipe they read memory through.
  GTEST_SKIP() << "the sanitizers need free file handles of their own";
#endif
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<std::unique_ptr<HostFile>> open;
  const auto kind = kind_raised([&] {
    for (int i = 0; i < 64; ++i)
      open.push_back(fs->open(tree.host("file.txt"), OpenHow::read));
  });
  open.clear();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(kind, ErrorKind::too_many_files);
}

TEST_F(HostTest, NewFilesAreMadeWithTheUmask) {
  const mode_t saved = ::umask(027);
  fs->open(tree.host("new.txt"), OpenHow::write);
  fs->open(tree.host("upd.txt"), OpenHow::update);
  fs->make_directory(tree.host("newdir"));
  ::umask(saved);
  EXPECT_EQ(mode_of(tree.host("new.txt")), 0640u);
  EXPECT_EQ(mode_of(tree.host("upd.txt")), 0640u);
  EXPECT_EQ(mode_of(tree.host("newdir")), 0750u);
  const auto file = fs->open(tree.host("new.txt"), OpenHow::modify);
  EXPECT_EQ(file->owner().permissions, 0640u);
  EXPECT_EQ(file->owner().user, ::geteuid());
  file->set_owner({0600, ::geteuid(), ::getegid()});
  EXPECT_EQ(mode_of(tree.host("new.txt")), 0600u);
}

// A file given to a user this process may not give it to keeps its user,
// and says so; its group and bits are given all the same. Root may give it
// to anyone.
TEST_F(HostTest, SetOwnerTellsWhetherTheOwnerWasKept) {
  const std::string path = tree.host("17.DAT");
  tree.write("17.DAT", "");
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chown(path.c_str(), board_user, board_group), 0);
  }
  const auto file = fs->open(path, OpenHow::modify);
  if (as_root) {
    EXPECT_TRUE(file->set_owner({0604, third_user, board_group}));
    EXPECT_EQ(owner_of(path), (Owner{third_user, board_group, 0604}));
    ASSERT_TRUE(file->set_owner({0644, board_user, board_group}));
  }
  const ActingAsBoardUser board;
  const Owner mine = owner_of(path);
  const uid_t other = mine.user == 0 ? third_user : 0;
  struct Row {
    const char* what;
    FileOwner given;
    bool kept;
    Owner after;
  };
  const std::vector<Row> rows = {
      {"no owner to give", {0640, -1, -1}, true, {mine.user, mine.group, 0640}},
      {"its own user", {0600, mine.user, mine.group}, true, {mine.user, mine.group, 0600}},
      {"another user", {0604, other, mine.group}, false, {mine.user, mine.group, 0604}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(file->set_owner(row.given), row.kept) << row.what;
    EXPECT_EQ(owner_of(path), row.after) << row.what;
  }
}

// The local time of a moment carries its offset from UTC, east of Greenwich
// and west of it, half hours included (zones as POSIX writes them, which
// need no zone database).
TEST(SystemClock, TheLocalTimeOfAMomentHasItsOffsetFromUtc) {
  const auto clock = make_system_clock();
  const std::int64_t moment = 1798931112;  // 2027-01-02 23:05:12 UTC
  struct Zone {
    const char* tz;
    LocalTime local;
  };
  for (const Zone& zone : {Zone{"IST-5:30", {{2027, 1, 3}, 4, 35, 12, 330}},
                           Zone{"NST+3:30", {{2027, 1, 2}, 19, 35, 12, -210}}}) {
    {
      const ScopedEnvironment tz("TZ", std::string(zone.tz));
      ::tzset();
      const LocalTime local = clock->local_time(moment);
      const auto fields = [](const LocalTime& t) {
        return std::tuple(t.date.year, t.date.month, t.date.day, t.hour, t.minute, t.second,
                          t.utc_offset_minutes);
      };
      EXPECT_EQ(fields(local), fields(zone.local)) << zone.tz;
      EXPECT_EQ(seconds_since_epoch(local), moment) << zone.tz;
    }
    ::tzset();
  }
}

// A user is told by his name, one the database does not know by his number.
TEST_F(HostTest, AUserIsNamedByTheUserDatabase) {
  const std::unique_ptr<ProcessEnvironment> host = make_process_environment();
  EXPECT_EQ(host->user_name(0), "root");
  uid_t unknown = board_user;
  while (::getpwuid(unknown) != nullptr)
    ++unknown;
  EXPECT_EQ(host->user_name(unknown), std::to_string(unknown));
}

// The new file that takes the place of an output with a second link has
// the old one's bits and owner, not the umask's nor the running user's.
TEST_F(HostTest, AnOutputWithASecondLinkKeepsItsModeAndOwner) {
  const std::string path = tree.host("PLAYERS.LST");
  tree.write("PLAYERS.LST", "old\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), board_user, board_group), 0);
  }
  const Owner before = owner_of(path);
  ASSERT_EQ(::link(path.c_str(), tree.host("PLAYERS.BAK").c_str()), 0);
  const ino_t backup = inode_of(path);
  const mode_t saved = ::umask(077);
  {
    const auto output = fs->open(path, OpenHow::write);
    EXPECT_EQ(output->write("new\r\n", 5), 5u);
  }
  ::umask(saved);
  EXPECT_EQ(tree.contents("PLAYERS.LST"), "new\r\n");
  EXPECT_EQ(owner_of(path), before);
  EXPECT_NE(inode_of(path), backup);
  EXPECT_EQ(tree.contents("PLAYERS.BAK"), "old\r\n");
  EXPECT_EQ(inode_of(tree.host("PLAYERS.BAK")), backup);
}

TEST_F(HostTest, EnvironmentIsTheProcessEnvironment) {
  {
    const ScopedEnvironment set("QUIBOL_TEST_VARIABLE", "  value");
    EXPECT_EQ(processes->variable("QUIBOL_TEST_VARIABLE"), "  value");
  }
  EXPECT_EQ(processes->variable("QUIBOL_TEST_VARIABLE"), std::nullopt);
}

// Standard input replaced by a pipe holding keys typed ahead.
class TypedAhead {
 public:
  explicit TypedAhead(const std::string& keys) : saved_(::dup(STDIN_FILENO)) {
    int pipe_ends[2];
    EXPECT_EQ(::pipe(pipe_ends), 0);
    EXPECT_EQ(::write(pipe_ends[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(pipe_ends[1]);
    ::dup2(pipe_ends[0], STDIN_FILENO);
    ::close(pipe_ends[0]);
  }
  ~TypedAhead() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  TypedAhead(const TypedAhead&) = delete;
  TypedAhead& operator=(const TypedAhead&) = delete;

  std::string left() const {
    char buffer[64];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }

 private:
  int saved_;
};

TEST_F(HostTest, AChildGetsItsArgumentsTheEnvironmentAndNoInput) {
  const ScopedEnvironment record("RECORD_ARGS_FILE", tree.host("args.txt"));
  const TypedAhead keys("YN");
  processes->run_program(RECORD_ARGS_PROGRAM, {"/C", "DIR C:\\ > X", ""});
  EXPECT_EQ(tree.contents("args.txt"), "input: none\n/C\nDIR C:\\ > X\n\n");
  EXPECT_EQ(keys.left(), "YN") << "the keys typed ahead stay with the program";
}

// The program outlives a reader that has gone by ignoring SIGPIPE; the
// interpreter it runs writes its output as a program started from a shell
// does, with the signal at its default.
TEST_F(HostTest, AChildGetsSigpipeAtItsDefault) {
  outlive_closed_outputs();
  processes->run_program(
      "/bin/sh", {"-c", "grep '^SigIgn:' /proc/self/status > '" + tree.host("ignored") + "'"});
  const std::string line = tree.contents("ignored");
  ASSERT_NE(line.find('\t'), std::string::npos) << line;
  const unsigned long long ignored = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line;
}

TEST_F(HostTest, ReplacingARecordKeepsItsPermissionBits) {
  tree.write("17.DAT", "old\r\n");
  ::chmod(tree.host("17.DAT").c_str(), 0604);
  TextFiles files(*fs, DosPaths(*fs, *processes));
  Replacement record = files.replace(files.name(DosPath(tree.host("17.DAT"))));
  record.write_line("new");
  EXPECT_EQ(tree.contents("17.DAT"), "old\r\n");
  record.commit();
  EXPECT_EQ(tree.contents("17.DAT"), "new\r\n");
  EXPECT_EQ(mode_of(tree.host("17.DAT")), 0604u);
  EXPECT_EQ(entries_of(*fs, tree.host()).size(), 4u) << "no temporary file is left";
}

}  // namespace
}  // namespace quibol

namespace quibol {
namespace {

// What the judgment of a write says of a file, of the kind the open for
// writing would raise, asked by its name and with the file open for
// reading; none where the open would succeed.
struct Judged {
  std::optional<ErrorKind> by_name;
  std::optional<ErrorKind> opened;
  std::optional<ErrorKind> open_for_writing;
};

Judged judged(FileSystem& fs, const std::string& path) {
  Judged out;
  const auto kind = [](const std::optional<Error>& error) {
    return error ? std::optional<ErrorKind>(error->kind()) : std::nullopt;
  };
  out.by_name = kind(fs.write_refusal(path, nullptr));
  try {
    const std::unique_ptr<HostFile> file = fs.open(path, OpenHow::read);
    out.opened = kind(fs.write_refusal(path, file.get()));
  } catch (const Error&) {
    out.opened = out.by_name;
  }
  out.open_for_writing = kind_raised([&] { fs.open(path, OpenHow::modify); });
  return out;
}

// The judgment of a write is the open's own answer, by name or of the open
// file, without writing: a writable file, a read-only one, a link, a pipe
// nobody reads and a missing name; as root also an immutable file, an
// append-only one, one on a read-only mount, one of another user whose
// access list denies the board's user, and one the board's user may not
// write by its bits.
TEST_F(HostTest, AWriteIsJudgedAsTheOpenForWritingMeetsIt) {
  ASSERT_EQ(::symlink("file.txt", tree.host("link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.host("pipe").c_str(), 0644), 0);
  for (const char* name :
       {"immutable.txt", "append.txt", "mounted.txt", "listed.txt", "others.txt", "everyones.txt"})
    tree.write(name, "kept\r\n");
  struct Row {
    const char* name;
    std::optional<ErrorKind> kind;
  };
  std::vector<Row> rows = {{"file.txt", std::nullopt},
                           {"ro.txt", ErrorKind::access_denied},
                           {"link.txt", ErrorKind::access_denied},
                           {"pipe", ErrorKind::access_denied},
                           {"missing.txt", ErrorKind::file_not_found}};
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    // The board's user's own, but for the files of a third user.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root()))
      ASSERT_EQ(::lchown(entry.path().c_str(), board_user, board_group), 0) << entry.path();
    for (const char* name : {"listed.txt", "others.txt", "everyones.txt"}) {
      ASSERT_EQ(::chown(tree.host(name).c_str(), third_user, board_group), 0);
      ASSERT_EQ(::chmod(tree.host(name).c_str(), 0666), 0);
    }
    ASSERT_EQ(::chmod(tree.host("others.txt").c_str(), 0644), 0);
    rows.push_back({"others.txt", ErrorKind::access_denied});
    rows.push_back({"everyones.txt", std::nullopt});
    if (KernelRefusals::access_lists_work(tree.root())) {
      KernelRefusals::deny_write_by_access_list(tree.host("listed.txt"), board_user);
      rows.push_back({"listed.txt", ErrorKind::access_denied});
    }
  }
  KernelRefusals refusals;
  if (KernelRefusals::flags_work(tree.root())) {
    refusals.make_immutable(tree.host("immutable.txt"));
    refusals.make_append_only(tree.host("append.txt"));
    rows.push_back({"immutable.txt", ErrorKind::access_denied});
    rows.push_back({"append.txt", ErrorKind::access_denied});
  }
  if (KernelRefusals::mounts_work()) {
    refusals.mount_read_only(tree.host("mounted.txt"));
    // A read-only disk is a device's failure to DOS.
    rows.push_back({"mounted.txt", ErrorKind::device});
  }
  // A judging host keeps the identity of its first question.
  const ActingAsBoardUser board;
  const std::unique_ptr<FileSystem> judge = make_host_file_system();
  for (const Row& row : rows) {
    const Judged answer = judged(*judge, tree.host(row.name));
    EXPECT_EQ(answer.by_name, row.kind) << row.name;
    EXPECT_EQ(answer.opened, row.kind) << row.name;
    EXPECT_EQ(answer.open_for_writing, row.kind) << row.name;
  }
}

// A file that is a mount point opens for writing, but no file can be
// renamed over it, as a close's commit would: the judgment says so.
TEST_F(HostTest, AMountPointCannotBeReplaced) {
  if (!KernelRefusals::mounts_work())
    GTEST_SKIP() << "this process may not mount";
  tree.write("17.DAT", "kept\r\n");
  tree.write("new.DAT", "new\r\n");
  KernelRefusals refusals;
  refusals.mount_over(tree.host("17.DAT"));
  const std::optional<Error> refusal = fs->write_refusal(tree.host("17.DAT"), nullptr);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind(), ErrorKind::access_denied);
  EXPECT_EQ(kind_raised([&] { fs->rename(tree.host("new.DAT"), tree.host("17.DAT")); }),
            ErrorKind::access_denied);
}

// A directory is judged for the names a run makes, renames and removes in
// it: writable, read-only by its bits (for anyone but root), immutable, or
// append-only, in which names can be made but not renamed or removed.
TEST_F(HostTest, ADirectoryIsJudgedForTheNamesMadeInIt) {
  std::vector<std::pair<std::string, std::optional<ErrorKind>>> rows = {{"dir", std::nullopt}};
  tree.write("locked/inner.txt", "");
  ASSERT_EQ(::chmod(tree.host("locked").c_str(), 0555), 0);
  rows.emplace_back("locked", ::geteuid() == 0
                                  ? std::nullopt
                                  : std::optional<ErrorKind>(ErrorKind::access_denied));
  KernelRefusals refusals;
  if (KernelRefusals::flags_work(tree.root())) {
    tree.write("frozen/inner.txt", "");
    tree.write("growing/inner.txt", "");
    refusals.make_immutable(tree.host("frozen"));
    refusals.make_append_only(tree.host("growing"));
    rows.emplace_back("frozen", ErrorKind::access_denied);
    rows.emplace_back("growing", ErrorKind::access_denied);
  }
  for (const auto& [name, kind] : rows) {
    const std::optional<Error> refusal = fs->write_refusal(tree.host(name), nullptr);
    EXPECT_EQ(refusal ? std::optional<ErrorKind>(refusal->kind()) : std::nullopt, kind) << name;
  }
  ::chmod(tree.host("locked").c_str(), 0755);
}

std::string read_through(FileSystem& fs, const std::string& path, OpenHow how = OpenHow::read) {
  const std::unique_ptr<HostFile> file = fs.open(path, how);
  std::string bytes(64, '\0');
  bytes.resize(file->read(bytes.data(), bytes.size()));
  return bytes;
}

// A directory kept open finds the files right in it, refusing links and
// pipes as an open by the path does, and finds them in the directory the
// path named when it was kept, even once another has taken its name; a
// file below it, beside it, or opened for anything but reading is found by
// its path.
TEST_F(HostTest, ADirectoryKeptOpenFindsTheFilesRightInIt) {
  tree.write("dir/inner.txt", "kept\r\n");
  tree.write("dir/below/deep.txt", "deep\r\n");
  tree.write("dirty/inner.txt", "beside\r\n");
  ASSERT_EQ(::symlink("inner.txt", tree.host("dir/link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.host("dir/pipe").c_str(), 0644), 0);
  fs->keep_directory_open(tree.host("dir"));

  EXPECT_EQ(read_through(*fs, tree.host("dir/inner.txt")), "kept\r\n");
  EXPECT_EQ(read_through(*fs, tree.host("dir/below/deep.txt")), "deep\r\n");
  EXPECT_EQ(read_through(*fs, tree.host("dirty/inner.txt")), "beside\r\n");
  using T = const TempTree&;
  using F = FileSystem&;
  expect_failures(
      *fs, tree,
      {{"a missing file", [](F fs, T t) { fs.open(t.host("dir/missing.txt"), OpenHow::read); },
        ErrorKind::file_not_found},
       {"a link", [](F fs, T t) { fs.open(t.host("dir/link.txt"), OpenHow::read); },
        ErrorKind::file_not_found},
       {"a pipe", [](F fs, T t) { fs.open(t.host("dir/pipe"), OpenHow::read); },
        ErrorKind::file_not_found},
       {"the directory below", [](F fs, T t) { fs.open(t.host("dir/below"), OpenHow::read); },
        ErrorKind::access_denied}});

  ASSERT_EQ(::rename(tree.host("dir").c_str(), tree.host("old").c_str()), 0);
  tree.write("dir/inner.txt", "new\r\n");
  EXPECT_EQ(read_through(*fs, tree.host("dir/inner.txt")), "kept\r\n");
  EXPECT_EQ(read_through(*fs, tree.host("dir/inner.txt"), OpenHow::update), "new\r\n");
}

// The lock a run holds is seen by another open file, never taken: a run
// that tries it while others ask about it again and again always gets it,
// and once it is let go nobody is said to hold it.
TEST_F(HostTest, ALockIsAskedAboutWithoutBeingTaken) {
  const std::string lock = tree.host("~QUIBOL.LCK");
  const std::unique_ptr<FileSystem> other = make_host_file_system();
  EXPECT_FALSE(other->lock_is_held(lock));
  {
    const std::unique_ptr<HostLock> held = fs->try_lock(lock);
    ASSERT_TRUE(held);
    EXPECT_TRUE(other->lock_is_held(lock));
    EXPECT_FALSE(other->try_lock(lock));
    held->keep_file();
  }
  EXPECT_TRUE(std::filesystem::exists(lock));
  EXPECT_FALSE(other->lock_is_held(lock));

  std::atomic<bool> done{false};
  std::thread asking([&] {
    const std::unique_ptr<FileSystem> asker = make_host_file_system();
    while (!done)
      asker->lock_is_held(lock);
  });
  int taken = 0;
  for (int run = 0; run < 2000; ++run)
    taken += fs->try_lock(lock) != nullptr;
  done = true;
  asking.join();
  EXPECT_EQ(taken, 2000);
}

}  // namespace
}  // namespace quibol
