// The POSIX host file system over a temporary directory: the DOS kinds of
// its failures, its files and listings, the mode of new files, child
// processes, and record replacement on a real disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/error.h"
#include "host/files.h"
#include "host/process.h"
#include "textio/files.h"
#include "textio/scoped_environment.h"
#include "textio/temp_directory.h"

namespace quibol {
namespace {

unsigned mode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

template <typename F>
std::optional<ErrorKind> kind_raised(F f) {
  try {
    f();
  } catch (const Error& error) {
    return error.kind();
  }
  return std::nullopt;
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    tree.make_file("file.txt", "file\r\n");
    tree.make_file("ro.txt", "kept\r\n");
    ::chmod(tree.at("ro.txt").c_str(), 0444);
    tree.make_file("dir/inner.txt");
  }

  TempDirectory tree;
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
  const std::unique_ptr<ProcessEnvironment> processes = make_process_environment();
};

struct Failure {
  std::string what;
  std::function<void(FileSystem&, const TempDirectory&)> call;
  ErrorKind kind;
};

// A file is never opened through a link or when it is not a regular file.
TEST_F(HostTest, FailuresHaveTheKindsDosReports) {
  ASSERT_EQ(::symlink("file.txt", tree.at("link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.at("pipe").c_str(), 0644), 0);
  using T = const TempDirectory&;
  using F = FileSystem&;
  const std::vector<Failure> failures = {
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
      {"write a read-only file", [](F fs, T t) { fs.open(t.at("ro.txt"), OpenHow::write); },
       ErrorKind::access_denied},
      {"update a read-only file", [](F fs, T t) { fs.open(t.at("ro.txt"), OpenHow::update); },
       ErrorKind::access_denied},
      {"create an existing file", [](F fs, T t) { fs.open(t.at("file.txt"), OpenHow::create_new); },
       ErrorKind::access_denied},
      {"delete a read-only file", [](F fs, T t) { fs.remove_file(t.at("ro.txt")); },
       ErrorKind::access_denied},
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
      {"list a missing directory", [](F fs, T t) { fs.list(t.at("missing")); },
       ErrorKind::path_not_found},
      {"list a file", [](F fs, T t) { fs.list(t.at("file.txt")); }, ErrorKind::path_not_found},
      {"rename a missing file", [](F fs, T t) { fs.rename(t.at("missing"), t.at("x")); },
       ErrorKind::file_not_found},
      {"rename into a missing directory",
       [](F fs, T t) { fs.rename(t.at("file.txt"), t.at("nodir/x")); }, ErrorKind::path_not_found},
      {"rename over a directory", [](F fs, T t) { fs.rename(t.at("file.txt"), t.at("dir")); },
       ErrorKind::access_denied},
      {"modify a missing file", [](F fs, T t) { fs.open(t.at("missing"), OpenHow::modify); },
       ErrorKind::file_not_found},
      {"read through a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::read); },
       ErrorKind::file_not_found},
      {"write through a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::write); },
       ErrorKind::access_denied},
      {"update through a link", [](F fs, T t) { fs.open(t.at("link.txt"), OpenHow::update); },
       ErrorKind::access_denied},
      {"read a pipe", [](F fs, T t) { fs.open(t.at("pipe"), OpenHow::read); },
       ErrorKind::file_not_found},
      {"write a pipe nobody reads", [](F fs, T t) { fs.open(t.at("pipe"), OpenHow::write); },
       ErrorKind::access_denied},
      {"write a device", [](F fs, T) { fs.open("/dev/full", OpenHow::write); },
       ErrorKind::access_denied},
  };
  for (const Failure& failure : failures) {
    EXPECT_EQ(kind_raised([&] { failure.call(*fs, tree); }), failure.kind) << failure.what;
  }
  EXPECT_EQ(tree.contents("ro.txt"), "kept\r\n");
  EXPECT_EQ(tree.contents("file.txt"), "file\r\n");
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
      open.push_back(fs->open(tree.at("file.txt"), OpenHow::read));
  });
  open.clear();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(kind, ErrorKind::too_many_files);
}

TEST_F(HostTest, FilesReadWriteSeekAndCut) {
  auto file = fs->open(tree.at("new.txt"), OpenHow::create_new);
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

  fs->open(tree.at("new.txt"), OpenHow::update)->write("J", 1);
  EXPECT_EQ(tree.contents("new.txt"), "Jello");
  fs->open(tree.at("new.txt"), OpenHow::write);
  EXPECT_EQ(tree.contents("new.txt"), "");
}

TEST_F(HostTest, NewFilesAreMadeWithTheUmask) {
  const mode_t saved = ::umask(027);
  fs->open(tree.at("new.txt"), OpenHow::write);
  fs->open(tree.at("upd.txt"), OpenHow::update);
  fs->make_directory(tree.at("newdir"));
  ::umask(saved);
  EXPECT_EQ(mode_of(tree.at("new.txt")), 0640u);
  EXPECT_EQ(mode_of(tree.at("upd.txt")), 0640u);
  EXPECT_EQ(mode_of(tree.at("newdir")), 0750u);
  const auto file = fs->open(tree.at("new.txt"), OpenHow::modify);
  EXPECT_EQ(file->owner().permissions, 0640u);
  EXPECT_EQ(file->owner().user, ::geteuid());
  file->set_owner({0600, ::geteuid(), ::getegid()});
  EXPECT_EQ(mode_of(tree.at("new.txt")), 0600u);
}

TEST_F(HostTest, ListingsAndTypes) {
  std::vector<DirEntry> entries = fs->list(tree.path());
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

  EXPECT_EQ(fs->type_of(tree.at("dir")), EntryType::directory);
  EXPECT_EQ(fs->type_of(tree.at("file.txt")), EntryType::file);
  EXPECT_EQ(fs->type_of(tree.at("missing")), EntryType::none);
  EXPECT_EQ(fs->type_of(tree.at("file.txt/x")), EntryType::none);
  EXPECT_EQ(fs->type_of("/dev/null"), EntryType::other);
  EXPECT_GT(fs->free_bytes(tree.path()), 0u);
}

TEST_F(HostTest, RenameReplacesTheTarget) {
  fs->rename(tree.at("file.txt"), tree.at("dir/inner.txt"));
  EXPECT_EQ(tree.contents("dir/inner.txt"), "file\r\n");
  EXPECT_EQ(fs->type_of(tree.at("file.txt")), EntryType::none);
}

TEST_F(HostTest, EnvironmentIsTheProcessEnvironment) {
  {
    const ScopedEnvironment set("QUIBOL_TEST_VARIABLE", "  value");
    EXPECT_EQ(processes->variable("QUIBOL_TEST_VARIABLE"), "  value");
  }
  EXPECT_EQ(processes->variable("QUIBOL_TEST_VARIABLE"), std::nullopt);
}

TEST_F(HostTest, AProgramThatCannotRunRaisesTheKindOfWhatItIs) {
  EXPECT_EQ(kind_raised([&] {
              processes->run_program(tree.at("missing"), {"/C", "x"});
            }),
            ErrorKind::file_not_found);
  EXPECT_EQ(kind_raised([&] { processes->run_program(tree.at("dir"), {}); }),
            ErrorKind::access_denied);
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
  const ScopedEnvironment record("RECORD_ARGS_FILE", tree.at("args.txt"));
  const TypedAhead keys("YN");
  processes->run_program(RECORD_ARGS_PROGRAM, {"/C", "DIR C:\\ > X", ""});
  EXPECT_EQ(tree.contents("args.txt"), "input: none\n/C\nDIR C:\\ > X\n\n");
  EXPECT_EQ(keys.left(), "YN") << "the keys typed ahead stay with the program";
}

TEST_F(HostTest, ReplacingARecordKeepsItsPermissionBits) {
  tree.make_file("17.DAT", "old\r\n");
  ::chmod(tree.at("17.DAT").c_str(), 0604);
  Files files(*fs, DosPaths(*fs, *processes));
  files.open_file(2, tree.at("17.DAT"), FileMode::replace);
  files.write_text(2, "new");
  files.write_line_end(2);
  EXPECT_EQ(tree.contents("17.DAT"), "old\r\n");
  files.close_file(2);
  EXPECT_EQ(tree.contents("17.DAT"), "new\r\n");
  EXPECT_EQ(mode_of(tree.at("17.DAT")), 0604u);
  EXPECT_EQ(fs->list(tree.path()).size(), 4u) << "no temporary file is left";
}

TEST_F(HostTest, AReadOnlyRecordIsNotReplaced) {
  Files files(*fs, DosPaths(*fs, *processes));
  EXPECT_EQ(kind_raised([&] { files.open_file(2, tree.at("ro.txt"), FileMode::replace); }),
            ErrorKind::access_denied);
  EXPECT_EQ(tree.contents("ro.txt"), "kept\r\n");
  EXPECT_EQ(fs->list(tree.path()).size(), 3u) << "no temporary file was made";
}

}  // namespace
}  // namespace quibol
