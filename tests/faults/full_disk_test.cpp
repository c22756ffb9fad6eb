// The real program on a real full disk: a tmpfs of 64 KiB filled to the
// last block. Each operation ends on one of its screens with every record
// and the configuration whole; once there is room again, a second run does
// the whole job. Mounting needs root; elsewhere the test is skipped and the
// fault table's full-disk cases stand in for it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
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

struct DiskCase {
  const char* what;
  Site site;
  std::vector<FinalScreen> full;  // the screens a run on the full disk may end on
  FinalScreen with_room;          // the screen of the run once there is room
};

const std::vector<DiskCase> disk_cases = {
    {"period_close", Site::period_close, {{11, record_failed(17)}}, {11, "Done!"}},
    {"no_winner", Site::no_winner, {{11, bulletin_failed}}, {1, "Done!"}},
    {"upgrade",
     Site::upgrade,
     {{11, config_missing}, {11, listing_missing}, {1, "Done!"}},
     {1, "Done!"}},
    {"install", Site::install, {{11, config_unwritten}, {11, status_unwritten}}, {12, "Done!"}},
    {"players_list", Site::players_list, {{0, ""}}, {12, list_written}},
};

class FullDisk : public ::testing::TestWithParam<DiskCase> {
 protected:
  void SetUp() override {
    mount_point_ = scratch_.at("disk");
    fs::create_directories(mount_point_);
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
      const int error = errno;
      GTEST_SKIP() << "no small tmpfs can be mounted here (" << std::strerror(error) << ")";
    }
    mounted_ = true;
    tree_ = std::make_unique<InstallationTree>(mount_point_);
  }

  void TearDown() override {
    tree_.reset();
    if (mounted_)
      ::umount2(mount_point_.c_str(), MNT_DETACH);
  }

  // Takes every free block with a filler file.
  void fill_disk() {
    const int fd = ::open((mount_point_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'F');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "F", 1) > 0) {
    }
    ::close(fd);
  }

  void make_room() { fs::remove(mount_point_ / "filler"); }

  // Every record and the configuration: as before, or as a run with room
  // leaves them, whole.
  void expect_whole(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after_clean) const {
    const auto now = tree_->files();
    std::vector<std::string> keys = {key_of("QUIBOL.CFG")};
    for (int seed : player_seeds)
      keys.push_back(key_of(record_name(seed)));
    for (const std::string& key : keys) {
      const auto found = now.find(key);
      const auto old_one = before.find(key);
      const auto new_one = after_clean.find(key);
      if (found == now.end()) {
        EXPECT_EQ(old_one, before.end()) << key << " is lost";
        continue;
      }
      EXPECT_TRUE((old_one != before.end() && found->second == old_one->second) ||
                  (new_one != after_clean.end() && found->second == new_one->second))
          << key << " is torn:\n"
          << found->second;
    }
    for (const auto& [key, bytes] : now) {
      EXPECT_FALSE(is_leftover_name(fs::path(key).filename().string()))
          << key << " was left behind";
    }
  }

  TempTree scratch_;
  fs::path mount_point_;
  bool mounted_ = false;
  std::unique_ptr<InstallationTree> tree_;
};

TEST_P(FullDisk, EndsOnItsScreenLosingNothingAndSucceedsWithRoom) {
  const DiskCase& c = GetParam();

  // What a run with room does, on a tree of its own.
  std::map<std::string, std::string> after_clean;
  {
    InstallationTree clean(mount_point_);
    build(c.site, clean);
    const PipedRun done = run_site(c.site, clean);
    ASSERT_EQ(done.out, plain_screen(c.with_room.row, c.with_room.text));
    after_clean = clean.files();
  }

  build(c.site, *tree_);
  const auto before = tree_->files();
  fill_disk();
  const PipedRun full = run_site(c.site, *tree_);
  ASSERT_NO_FATAL_FAILURE(expect_ends_on_one_of(full, c.full)) << "on the full disk";
  expect_whole(before, after_clean);

  make_room();
  const PipedRun with_room = run_site(c.site, *tree_);
  EXPECT_EQ(with_room.status, 0);
  EXPECT_EQ(with_room.out, plain_screen(c.with_room.row, c.with_room.text));
  for (int seed : player_seeds) {
    const std::string key = key_of(record_name(seed));
    if (after_clean.count(key)) {
      EXPECT_EQ(tree_->files().at(key), after_clean.at(key)) << key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, FullDisk, ::testing::ValuesIn(disk_cases),
                         case_table::test_name);

}  // namespace
}  // namespace quibol
