// Data directory paths and player ids drawn at random, with every byte that
// a DOS name may not hold among them, through /R and /U as the program runs
// them (in this process, over the real file system, with the built
// quibol-cmd as the interpreter): no file or directory outside the data
// directory changes, but QUIBOL.CFG where /U goes through, and a run that
// refuses a path changes nothing at all. Beside the data directory stand
// boards named as a misread path would name them: the path without its
// quotes, cut at a blank or at another character the interpreter splits at,
// and the Wildcat directory itself.
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "faults/in_process.h"
#include "faults/sites.h"
#include "support/installation_tree.h"

namespace quibol {
namespace {

namespace fs = std::filesystem;

constexpr int shards = 20;
constexpr int paths_per_shard = 100;

// The bytes no DOS name may hold, a NUL aside (no host name holds one, and
// a line of QUIBOL.CFG that does is refused as it is read), and some that
// every DOS name may.
const std::string refused_bytes = [] {
  std::string bytes;
  for (int c = 1; c < ' '; ++c) {
    if (c != '\r' && c != '\n' && c != 26)
      bytes += static_cast<char>(c);
  }
  return bytes + "\x7F\"*+,./:;<=>?[\\]| ";
}();
const std::string allowed_bytes = "AB1_-&%!~(\x8E\xE1";

std::string drawn_text(std::mt19937& random, int most) {
  std::string text;
  for (int n = static_cast<int>(random() % most) + 1; n > 0; --n) {
    const std::string& from = random() % 3 == 0 ? refused_bytes : allowed_bytes;
    text += from[random() % from.size()];
  }
  return text;
}

// A name for C:\WILDCAT\, drawn again while a part of it between two
// backslashes is empty or made of points alone: such a path names another
// directory that is there, as the sysop who wrote it meant.
std::string drawn_name(std::mt19937& random) {
  for (;;) {
    const std::string name = drawn_text(random, 10);
    bool points_alone = false;
    std::size_t start = 0;
    for (std::size_t end = 0; end <= name.size(); ++end) {
      if (end == name.size() || name[end] == '\\') {
        const std::string part = name.substr(start, end - start);
        points_alone = points_alone || part.find_first_not_of('.') == std::string::npos;
        start = end + 1;
      }
    }
    if (!points_alone)
      return name;
  }
}

bool holds_refused(const std::string& text) {
  for (const char c : text) {
    if (c != ' ' && c != '.' && c != '\\' && refused_bytes.find(c) != std::string::npos)
      return true;
  }
  return false;
}

// A host path below the tree's drive for a name of C:\WILDCAT\, where the
// host can have one.
std::optional<fs::path> host_directory(const InstallationTree& tree, const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find_first_not_of('.') == std::string::npos)
    return std::nullopt;
  return tree.drive() / "WILDCAT" / dos_name_to_utf8(name);
}

void plant_board(const fs::path& directory) {
  fs::create_directories(directory);
  write_file(directory / "QUIBOL.IDX", "17\r\n");
  write_file(directory / "17.DAT", crlf_lines(player_lines(17)));
  write_file(directory / "WINNER.DAT", "NO WINNER\r\n0\r\nX\r\n");
}

// Every file and directory of the tree but those of the data directory and,
// where it may change, QUIBOL.CFG.
std::map<std::string, std::string> outside(const InstallationTree& tree, const fs::path& data,
                                           bool with_config) {
  std::map<std::string, std::string> kept;
  const std::string data_part = fs::relative(data, tree.root()).string() + "/";
  for (auto& [key, bytes] : tree.snapshot()) {
    if (key.starts_with(data_part) || (!with_config && key == "home/QUIBOL.CFG"))
      continue;
    kept.emplace(key, bytes);
  }
  return kept;
}

class DrawnNames : public ::testing::TestWithParam<int> {};

TEST_P(DrawnNames, NoRunReachesOutsideItsDataDirectory) {
  std::mt19937 random(static_cast<std::uint32_t>(GetParam()) * 7919u + 1u);
  for (int drawn = 0; drawn < paths_per_shard; ++drawn) {
    const std::string name = drawn_name(random);
    const std::string data_directory = "C:\\WILDCAT\\" + name + "\\";
    SCOPED_TRACE("data directory \"" + escaped_controls(data_directory) + "\"");
    InstallationTree tree;
    fs::remove_all(tree.data());
    plant_board(tree.drive() / "WILDCAT");
    std::string misread = name;
    std::erase(misread, '"');
    for (const std::string& near :
         {misread, name.substr(0, name.find_first_of(" ,;=+")), name.substr(0, name.find('"'))}) {
      if (const auto directory = host_directory(tree, near))
        plant_board(*directory);
    }
    const std::optional<fs::path> data = host_directory(tree, name);
    if (data) {
      fs::create_directories(*data);
      write_file(*data / "17.DAT", crlf_lines(legacy_player_lines(17)));
      write_file(*data / "23.DAT", crlf_lines(legacy_player_lines(23)));
      // Ids drawn with the same bytes.
      std::vector<std::string> index = {"17"};
      for (int id = 0; id < 4; ++id)
        index.push_back(drawn_text(random, 12));
      write_file(*data / "QUIBOL.IDX", crlf_lines(index));
    }
    std::vector<std::string> config = current_config();
    config[0] = data_directory;
    tree.write_home("QUIBOL.CFG", crlf_lines(config));
    const fs::path data_path = data.value_or(tree.drive() / "WILDCAT" / "none");
    const auto before = outside(tree, data_path, true);

    const InProcessRun close = run_in_process(tree, "/R", "", {});
    EXPECT_TRUE(close.status == 0 || close.status == 1) << close.report;
    EXPECT_EQ(outside(tree, data_path, true), before) << close.report;

    const auto whole = tree.snapshot();
    const InProcessRun upgrade = run_in_process(tree, "/U", "N", {});
    if (holds_refused(name) || !data) {
      // Refused before anything changed: a path no DOS path may be, or a
      // data directory that is not there.
      EXPECT_EQ(upgrade.status, 1);
      EXPECT_NE(upgrade.report, "");
      EXPECT_EQ(tree.snapshot(), whole) << upgrade.report;
    } else {
      EXPECT_EQ(upgrade.status, 0) << upgrade.report;
      auto was = before;
      was.erase("home/QUIBOL.CFG");
      EXPECT_EQ(outside(tree, data_path, false), was) << upgrade.report;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, DrawnNames, ::testing::Range(0, shards));

}  // namespace
}  // namespace quibol
