#include "players/listing.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "host/files.h"
#include "ops/upgrade.h"
#include "players/winner_status.h"
#include "support/case_table.h"
#include "support/crlf.h"
#include "support/fake_console.h"
#include "support/fault_host.h"
#include "support/raised.h"
#include "support/temp_tree.h"
#include "textio/files.h"

namespace quibol {
namespace {

using case_table::PrintTo;

const std::string full_block = "\xDB";

class ListingTest : public ::testing::Test {
 protected:
  TempTree tree;
  std::unique_ptr<FileSystem> host = make_host_file_system();
  FaultHost fs{*host};
  Files files{fs, DosPaths(fs, fs)};
  FakeConsole fake;
  const Text data_directory = tree.host_directory();
};

// The scan of a listing into index lines, case by case.
struct ScanCase {
  const char* what;
  std::vector<std::string> listing;
  std::vector<std::string> ids;
};

class BuildIndexTest : public ListingTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(BuildIndexTest, WritesTheIdOfEveryEntryThatBeginsWithADigit) {
  tree.write("QUIBOL.TMP", crlf_lines(GetParam().listing));
  build_index(files, rebuild_screen(fake.console), data_directory);

  EXPECT_EQ(tree.read("QUIBOL.IDX"), crlf_lines(GetParam().ids));
  EXPECT_FALSE(tree.exists("QUIBOL.TMP"));
  EXPECT_FALSE(files.is_open(1));
  EXPECT_FALSE(files.is_open(2));
  // The listing is exhausted: the mark shows "|" again.
  EXPECT_EQ(fake.console.screen().cell(11, 32).ch, '|');
}

INSTANTIATE_TEST_SUITE_P(
    Listings, BuildIndexTest,
    ::testing::Values(
        ScanCase{"just_one", {"1"}, {"1"}},
        ScanCase{"name_of_eight", {"12345678 DAT        12,345 12-22-26   3:50p"}, {"12345678"}},
        ScanCase{"no_blank_in_the_first_eight", {"123456789ABC"}, {"12345678"}},
        ScanCase{"digit_then_letters", {"9SUB         <DIR>         12-22-26   3:50p"}, {"9SUB"}},
        ScanCase{"stops_at_the_first_blank", {"17       DAT           123"}, {"17"}},
        ScanCase{"ignored_lines",
                 {"", " Volume in drive C has no label", "0ZERO    DAT             5",
                  ".            <DIR>", "..           <DIR>", "WINNER   DAT            17",
                  "        5 file(s)         12,567 bytes", "\t17", ":17", "@17"},
                 {}},
        ScanCase{"same_name_twice",
                 {"17       DAT           123", "17       BAK            99"},
                 {"17", "17"}},
        ScanCase{"listing_order_kept",
                 {"9SUB         <DIR>", "123      DAT", "17       DAT", "QUIBOL   TMP"},
                 {"9SUB", "123", "17"}}),
    case_table::test_name);

// Keeps the progress mark at row 11, column 32 each time one is shown.
class MarkRecorder : public TerminalOutput {
 public:
  void present(const Screen&) override {}
  void progress(const Screen& screen) override {
    marks += static_cast<char>(screen.cell(11, 32).ch);
  }
  void bell() override {}
  void invalidate() override {}
  void finish(const Screen&) override {}
  std::string marks;
};

TEST_F(ListingTest, BuildIndexTurnsItsMarkForEveryLine) {
  tree.write("QUIBOL.TMP", crlf_lines({"17       DAT", " Directory of C:\\Q", "2"}));
  MarkRecorder recorder;
  ScriptedBytes no_keys;
  Keyboard keyboard(no_keys);
  FakeClock clock;
  Console console(recorder, keyboard, clock);
  build_index(files, rebuild_screen(console), data_directory);
  EXPECT_EQ(recorder.marks, "|" + full_block + "||" + full_block + "|");
  EXPECT_EQ(console.screen().cell(11, 32).attr, 0x07);
}

TEST_F(ListingTest, BuildIndexAppendsToAnIndexThatSurvived) {
  tree.write("QUIBOL.IDX", crlf_lines({"5"}));
  tree.write("QUIBOL.TMP", crlf_lines({"17       DAT"}));
  build_index(files, rebuild_screen(fake.console), data_directory);
  EXPECT_EQ(tree.read("QUIBOL.IDX"), crlf_lines({"5", "17"}));
}

TEST_F(ListingTest, BuildIndexWithoutAListingFailsBeforeTheIndexIsMade) {
  EXPECT_EQ(kind_raised([&] { build_index(files, rebuild_screen(fake.console), data_directory); }),
            ErrorKind::file_not_found);
  EXPECT_FALSE(tree.exists("QUIBOL.IDX"));
}

TEST_F(ListingTest, InitWinnerStatusReplacesWhateverWasThere) {
  tree.write("WINNER.DAT", crlf_lines({"17", "250", "W", "more"}));
  init_winner_status(files, data_directory);
  EXPECT_EQ(tree.read("WINNER.DAT"), crlf_lines({"NO WINNER", "0", "X"}));
}

// Records the interpreter runs instead of starting anything.
class CommandLog : public FaultHost {
 public:
  using FaultHost::FaultHost;
  std::string default_interpreter() override { return "/bin/true"; }
  void run_program(const std::string& program, const std::vector<std::string>& args) override {
    programs.push_back(program);
    commands.push_back(args);
  }
  std::vector<std::string> programs;
  std::vector<std::vector<std::string>> commands;
};

class CommandTest : public ::testing::Test {
 protected:
  std::unique_ptr<FileSystem> host = make_host_file_system();
  CommandLog log{*host};
  FakeConsole fake;
};

TEST_F(CommandTest, DeleteIndexRunsTheGuardedDelete) {
  delete_index(log, rebuild_screen(fake.console), "C:\\WILDCAT\\QUIBOL\\");
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.programs[0], "/bin/true");
  EXPECT_EQ(log.commands[0],
            (std::vector<std::string>{"/C",
                                      "IF EXIST C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX DEL "
                                      "C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX"}));
}

TEST_F(CommandTest, WriteListingListsTheDirectoryWithoutItsLastCharacterThenPauses) {
  write_listing(log, rebuild_screen(fake.console), "C:\\WILDCAT\\QUIBOL\\");
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.commands[0],
            (std::vector<std::string>{
                "/C", "DIR C:\\WILDCAT\\QUIBOL > C:\\WILDCAT\\QUIBOL\\QUIBOL.TMP"}));
  EXPECT_EQ(fake.clock.waits(), std::vector<std::uint64_t>{18});
}

TEST_F(CommandTest, WriteListingOfAnEmptyPathFailsBeforeAnyCommand) {
  EXPECT_EQ(kind_raised([&] { write_listing(log, rebuild_screen(fake.console), ""); }),
            ErrorKind::illegal_argument);
  EXPECT_TRUE(log.commands.empty());
  EXPECT_TRUE(listing_commands_fit(""));
}

// A path of n characters makes a delete command of 2n + 34 characters and a
// listing command of 2n + 16; neither may be cut at 124.
TEST_F(CommandTest, CommandsTooLongForTheInterpreterAreNeverRun) {
  struct LengthCase {
    std::size_t length;
    bool delete_fits;
    bool listing_fits;
  };
  for (const LengthCase& length : std::vector<LengthCase>{
           {45, true, true}, {46, false, true}, {54, false, true}, {55, false, false}}) {
    SCOPED_TRACE(length.length);
    const Text path = "C:\\" + std::string(length.length - 4, 'D') + "\\";
    ASSERT_EQ(path.size(), length.length);
    EXPECT_EQ(listing_commands_fit(path), length.delete_fits && length.listing_fits);
    log.commands.clear();

    const auto runs = [&](void (*operation)(ProcessEnvironment&, const RebuildScreen&,
                                            const Text&)) {
      const auto kind = kind_raised([&] { operation(log, rebuild_screen(fake.console), path); });
      if (kind) {
        EXPECT_EQ(kind, ErrorKind::illegal_argument);
      }
      return !kind;
    };
    EXPECT_EQ(runs(delete_index), length.delete_fits);
    EXPECT_EQ(runs(write_listing), length.listing_fits);
    const std::size_t run = (length.delete_fits ? 1 : 0) + (length.listing_fits ? 1 : 0);
    ASSERT_EQ(log.commands.size(), run);
    for (const auto& command : log.commands)
      EXPECT_LE(command[1].size(), 124u);
  }
}

}  // namespace
}  // namespace quibol
