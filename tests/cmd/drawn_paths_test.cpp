// The two commands /U hands the interpreter, for data directories drawn at
// random from every character a DOS path may hold (blanks, which the
// commands quote, among them), read back by the interpreter itself over a
// file system in memory: the delete removes the data directory's index and
// nothing else, and the listing lists that directory into its QUIBOL.TMP.
// Beside the data directory stand directories named as a misread command
// would name them (the path cut at a blank, or at a quote), each with an
// index of its own that must stay.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "cmd/interpreter.h"
#include "players/listing.h"
#include "support/fake_console.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"

namespace quibol {
namespace {

constexpr int drawn_paths = 100000;

// Every byte a DOS name may hold, the blank and the point besides: no
// control byte, none of "*+,./:;<=>?[\]|.
std::string path_characters() {
  std::string characters;
  for (int c = ' '; c < 256; ++c) {
    if (c != 127 &&
        std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) == std::string_view::npos)
      characters += static_cast<char>(c);
  }
  return characters + ".";
}

// One or two names of 1 to 8 characters, with a blank in one path of three.
std::vector<std::string> drawn_names(std::mt19937& random, const std::string& characters) {
  std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
  std::uniform_int_distribution<int> length(1, 8);
  std::vector<std::string> names(random() % 2 + 1);
  for (std::string& name : names) {
    for (int n = length(random); n > 0; --n)
      name += characters[pick(random)];
    if (random() % 3 == 0)
      name.insert(name.begin() + static_cast<std::ptrdiff_t>(random() % name.size()), ' ');
    // A name of points alone is the directory itself or its parent.
    if (name.find_first_not_of('.') == std::string::npos)
      name += 'X';
  }
  return names;
}

// The host path of a path of drive C, spelt as new names are made.
std::string host_of(const std::string& dos) {
  std::string host = "/drive";
  for (std::size_t at = 2; at < dos.size(); ++at)
    host += dos[at] == '\\' ? std::string("/") : dos_name_to_utf8(std::string(1, dos[at]));
  return host;
}

TEST(DrawnDataDirectories, EachCommandReachesTheDataDirectoryAlone) {
  const std::string characters = path_characters();
  std::mt19937 random(20270104);
  int run = 0;
  for (int drawn = 0; drawn < drawn_paths; ++drawn) {
    const std::vector<std::string> names = drawn_names(random, characters);
    std::string dos = "C:\\";
    for (const std::string& name : names)
      dos += name + "\\";
    const std::string host = host_of(dos);
    if (!listing_commands_fit(dos))
      continue;
    SCOPED_TRACE(dos);
    ASSERT_FALSE(character_dos_refuses(dos));

    MemoryFileSystem fs("/drive");
    fs.add_file(host + "QUIBOL.IDX", "17\r\n");
    fs.add_file(host + "17.DAT", "Ann\r\n");
    // What a command read apart at a blank would name: a directory whose
    // files a DEL of it would delete, and whose index DIR would list over.
    for (std::size_t blank = dos.find(' '); blank != std::string::npos;
         blank = dos.find(' ', blank + 1)) {
      const std::string misread = host_of(dos.substr(0, blank));
      if (!fs.exists(misread))
        fs.add_file(misread + "/QUIBOL.IDX", "5\r\n");
    }
    FakeProcesses processes(fs);
    processes.set_variable("QUIBOL_DRIVE_C", "/drive");
    FakeClock clock;
    const std::vector<std::string> commands = {delete_index_command(dos), listing_command(dos)};
    for (const std::string& command : commands) {
      std::ostringstream out;
      std::ostringstream err;
      ASSERT_EQ(run_interpreter(fs, processes, clock, {"/C", command}, out, err), command_done)
          << command << "\n"
          << err.str();
    }
    EXPECT_EQ(fs.removed(), std::vector<std::string>{host + "QUIBOL.IDX"});
    std::vector<std::string> written;
    for (const MemoryFileSystem::Write& write : fs.writes())
      written.push_back(write.path);
    EXPECT_EQ(written, std::vector<std::string>{host + "QUIBOL.TMP"});
    const std::string listing = fs.contents(host + "QUIBOL.TMP");
    EXPECT_NE(listing.find("17       DAT"), std::string::npos) << listing;
    ++run;
  }
  // Nearly every path drawn fits the interpreter's 124 characters.
  EXPECT_GT(run, drawn_paths * 9 / 10);
}

}  // namespace
}  // namespace quibol
