// The benchmark's installations and floors, on ten players: the installation
// is one QUIBOL reads as it is, and the floors leave the files the period
// close and the players list leave.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installation.h"

namespace quibol::bench {
namespace {

namespace fs = std::filesystem;

constexpr int players = 10;

// Binary mode keeps the CR LF pairs as they are. A file that cannot be opened reads as an empty
// string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a file in which every line ends in CR LF; a file with bytes
// after its last CR LF, or a bare CR or LF, fails the test.
std::vector<std::string> crlf_file_lines(const fs::path& path) {
  // "a\r\n\r\n" gives the two lines "a" and "". An empty or missing file gives no lines and no
  // failure here.
  const std::string bytes = read_file(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      // A non-fatal failure, since the fatal gtest assertions cannot be used in a function that
      // returns a value. The loop must stop here because there is no line end to move past.
      ADD_FAILURE() << path << " has bytes after its last CR LF";
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    // The search stops only at the pair, so a lone CR or LF would end up inside a line: "a\nb\r\n"
    // is caught here.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << path;
    start = end + 2;
  }
  return lines;
}

// Runs a program in `directory` with drive C set to `drive`.
int run_in(const fs::path& directory, const fs::path& drive,
           const std::vector<std::string>& command) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& argument : command)
      argv.push_back(const_cast<char*>(argument.c_str()));
    // execv needs the list to end in a null pointer. The other pointers refer to the strings in
    // command, which live on in the child until the exec.
    argv.push_back(nullptr);
    // Set after the fork, so the test's own environment stays unchanged.
    setenv("QUIBOL_DRIVE_C", drive.c_str(), 1);
    if (chdir(directory.c_str()) == 0)
      execv(argv[0], argv.data());
    // Reached only if chdir or execv failed. _exit ends the child without running the exit
    // handlers or flushing the output buffers it inherited from the test.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A program ended by a signal gives -1, which no exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The way quibol runs: in the home directory, with drive C set.
int run_in(const Layout& layout, const std::vector<std::string>& command) {
  return run_in(layout.home(), layout.drive(), command);
}

// Gives each test a scratch directory of its own with one installation, made by running the
// generator program with seed 1. Tests that need further installations generate them beside it.
class BenchInstallation : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; remove_all clears what
    // an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("quibol-bench-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    site_ = generate("site", 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The name must be new within the test, because the generator refuses a root that exists.
  Layout generate(const std::string& name, int seed) {
    const Layout layout{root_ / name};
    EXPECT_EQ(run_in(root_, root_,
                     {QUIBOL_BENCH_GENERATE, layout.root.string(), std::to_string(players),
                      std::to_string(seed)}),
              0);
    return layout;
  }

  std::vector<std::string> ids() { return crlf_file_lines(site_.data() / "QUIBOL.IDX"); }

  fs::path root_;
  Layout site_;
};

TEST_F(BenchInstallation, ConfigurationHasItsSeventeenLines) {
  const std::vector<std::string> lines = crlf_file_lines(site_.home() / "QUIBOL.CFG");
  // Fatal, because the checks below index the lines directly.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "C:\\WILDCAT\\QUIBOL\\");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 9),
            (std::vector<std::string>{"30", "Y", "Y", "30", "W", "0", "0", ""}));
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  for (std::size_t n = 9; n < lines.size(); ++n)
    EXPECT_EQ(lines[n].rfind("' Line ", 0), 0u);
  EXPECT_EQ(crlf_file_lines(site_.data() / "WINNER.DAT"),
            (std::vector<std::string>{"NO WINNER", "0", "X"}));
}

TEST_F(BenchInstallation, IndexNamesEveryRecordOnceInListingOrder) {
  const std::vector<std::string> index = ids();
  ASSERT_EQ(index.size(), static_cast<std::size_t>(players));
  EXPECT_TRUE(std::is_sorted(index.begin(), index.end()));
  std::set<std::string> expected_files = {"QUIBOL.BUL", "QUIBOL.IDX", "WINNER.DAT"};
  for (const std::string& id : index) {
    EXPECT_GE(id.size(), 1u);
    // Leaves the id short enough for the base name of a DOS 8.3 file name.
    EXPECT_LE(id.size(), 8u);
    EXPECT_TRUE(id[0] >= '1' && id[0] <= '9') << id;
    // The insert reports false for a name already in the set, which exposes a repeated id.
    EXPECT_TRUE(expected_files.insert(id + ".DAT").second) << id << " is listed twice";
  }
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(site_.data()))
    files.insert(entry.path().filename().string());
  // Comparing whole sets catches a missing record as well as a stray file.
  EXPECT_EQ(files, expected_files);
}

TEST_F(BenchInstallation, RecordsHaveFifteenLinesThatReadBackAsWritten) {
  bool someone_scored = false;
  for (const std::string& id : ids()) {
    const std::vector<std::string> lines = crlf_file_lines(site_.data() / (id + ".DAT"));
    ASSERT_EQ(lines.size(), 15u) << id;
    for (const std::string& line : lines) {
      EXPECT_FALSE(line.empty()) << id;
      // Blanks and apostrophes inside a line pass, as in "Lady Luck" or "O'Brien".
      EXPECT_EQ(line.find_first_of(",\t"), std::string::npos) << id << ": " << line;
      EXPECT_NE(line.front(), ' ') << id;
      EXPECT_NE(line.front(), '"') << id;
    }
    for (int n = 2; n < 14; ++n) {
      EXPECT_EQ(lines[n].find_first_not_of("0123456789."), std::string::npos)
          << id << " line " << n + 1 << ": " << lines[n];
    }
    // Indexes 7 to 12 are the six match counts. One non-zero count among all players is enough,
    // which shows that the records are not all zeros.
    for (int n = 7; n < 13; ++n)
      someone_scored = someone_scored || lines[n] != "0";
    EXPECT_EQ(lines[14], "0") << id;
  }
  EXPECT_TRUE(someone_scored);
}

TEST_F(BenchInstallation, SameSeedGivesSameBytes) {
  const Layout again = generate("again", 1);
  const Layout other = generate("other", 2);
  bool differs = false;
  // The ids come from the first installation. Should the one with seed 2 lack such a record, it
  // reads as empty and counts as a difference.
  for (const std::string& id : ids()) {
    const std::string bytes = read_file(site_.data() / (id + ".DAT"));
    EXPECT_EQ(read_file(again.data() / (id + ".DAT")), bytes) << id;
    differs = differs || read_file(other.data() / (id + ".DAT")) != bytes;
  }
  EXPECT_TRUE(differs);
}

TEST_F(BenchInstallation, FloorCloseResetsEveryRecordLikeThePeriodClose) {
  for (const char* variant : {"close", "close-nosync"}) {
    // A fresh installation per variant, since the close overwrites the records. The variant serves
    // both as directory name and as the floor's argument.
    const Layout layout = generate(variant, 1);
    ASSERT_EQ(run_in(layout, {QUIBOL_BENCH_FLOOR, variant}), 0);
    for (const std::string& id : ids()) {
      // Recomputed from id and seed, so no copy of the files from before the close is needed.
      Record expected = player_record(id, 1);
      // Indexes 3 to 12 are reset; name, alias, banked time and the last two lines must survive.
      std::fill(expected.begin() + 3, expected.begin() + 13, std::string(1, '0'));
      EXPECT_EQ(read_file(layout.data() / (id + ".DAT")), crlf_lines(expected)) << id;
    }
    EXPECT_NE(read_file(layout.data() / "QUIBOL.BUL"), last_bulletin);
    // The temporary file must be gone, having been renamed over the last record.
    EXPECT_FALSE(fs::exists(layout.data() / "QUIBOL.$$$"));
  }
}

TEST_F(BenchInstallation, FloorListWritesSeventeenLinesPerPlayer) {
  ASSERT_EQ(run_in(site_, {QUIBOL_BENCH_FLOOR, "list"}), 0);
  const std::vector<std::string> lines = crlf_file_lines(site_.data() / "PLAYERS.LST");
  const std::vector<std::string> index = ids();
  // Fourteen labelled values and three closing lines per player. The check is fatal because the
  // blocks below are indexed by it: player 2 starts at line index 34.
  ASSERT_EQ(lines.size(), 17 * index.size());
  for (std::size_t player = 0; player < index.size(); ++player) {
    const Record record = player_record(index[player], 1);
    const auto block = lines.begin() + static_cast<std::ptrdiff_t>(17 * player);
    EXPECT_EQ(block[0], "User's Name .............. " + record[0]);
    EXPECT_EQ(block[13], "Bytes Banked ............. " + record[13]);
    // Every label is 27 characters wide, so the value starts at offset 27.
    for (int n = 0; n < 14; ++n)
      EXPECT_EQ(block[n].substr(27), record[n]);
    EXPECT_EQ(block[14], "Reserved for Future Use.");
    EXPECT_EQ(block[15], std::string(45, '='));
    EXPECT_EQ(block[16], "");
  }
}

}  // namespace
}  // namespace quibol::bench
