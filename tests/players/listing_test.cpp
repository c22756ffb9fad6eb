#include "players/listing.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "host/file_system.h"
#include "ops/upgrade.h"
#include "players/winner_status.h"
#include "support/case_table.h"
#include "support/crlf.h"
#include "support/fake_console.h"
#include "support/fault_host.h"
#include "support/raised.h"
#include "support/temp_tree.h"
#include "textio/board_paths.h"
#include "textio/text_files.h"

namespace quibol {
namespace {

using case_table::PrintTo;

const std::string full_block = "\xDB";

class ListingTest : public ::testing::Test {
 protected:
  TempTree tree;
  std::unique_ptr<FileSystem> host = make_host_file_system();
  FaultHost fs{*host};
  TextFiles files{fs, DosPaths(fs, fs)};
  FakeConsole fake;
  const DosPath data_directory{tree.host_directory()};
  std::vector<DroppedId> dropped;

  void build(Console& console) {
    build_index(files, BoardPaths(files, data_directory), rebuild_screen(console),
                [&](const DroppedId& id) { dropped.push_back(id); });
  }
  void build() { build(fake.console); }
};

// The scan of a listing into index lines, case by case.
struct ScanCase {
  const char* what;
  std::vector<std::string> listing;
  std::vector<std::string> ids;
  std::vector<std::string> dropped = {};  // ids that could name no record
};

class BuildIndexTest : public ListingTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(BuildIndexTest, WritesTheIdOfEveryEntryThatBeginsWithADigit) {
  tree.write("QUIBOL.TMP", crlf_lines(GetParam().listing));
  build();

  EXPECT_EQ(tree.read("QUIBOL.IDX"), crlf_lines(GetParam().ids));
  std::vector<std::string> dropped_ids;
  for (const DroppedId& id : dropped)
    dropped_ids.push_back(id.id);
  EXPECT_EQ(dropped_ids, GetParam().dropped);
  EXPECT_FALSE(tree.exists("QUIBOL.TMP"));
  EXPECT_EQ(fs.open_files(), 0);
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
                 {"9SUB", "123", "17"}},
        // The system's own DIR puts the date first; such ids name no record.
        ScanCase{"dates_first",
                 {"12/25/2026  03:50 PM               123 17.DAT", "17       DAT"},
                 {"17"},
                 {"12/25/20"}},
        ScanCase{"characters_a_name_cannot_hold",
                 {"1\\..\\X", "2:X", "3*", "4\"", std::string("5\0X", 3), "6.1", "7|", "8~1"},
                 {"8~1"},
                 {"1\\..\\X", "2:X", "3*", "4\"", std::string("5\0X", 3), "6.1", "7|"}}),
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
  build(console);
  EXPECT_EQ(recorder.marks, "|" + full_block + "||" + full_block + "|");
  EXPECT_EQ(console.screen().cell(11, 32).attr, 0x07);
}

TEST_F(ListingTest, BuildIndexAppendsToAnIndexThatSurvived) {
  tree.write("QUIBOL.IDX", crlf_lines({"5"}));
  tree.write("QUIBOL.TMP", crlf_lines({"17       DAT"}));
  build();
  EXPECT_EQ(tree.read("QUIBOL.IDX"), crlf_lines({"5", "17"}));
  // An index a DOS editor left with a Ctrl-Z at its end takes the new lines
  // over it, as append writes them.
  tree.write("QUIBOL.IDX", "5\r\n\x1a");
  tree.write("QUIBOL.TMP", crlf_lines({"17       DAT"}));
  build();
  EXPECT_EQ(tree.read("QUIBOL.IDX"), crlf_lines({"5", "17"}));
  // What lay past the Ctrl-Z beyond the new lines' end stays, as append
  // overwrites and never cuts.
  tree.write("QUIBOL.IDX", "7\r\n\x1aJUNKJUNK\r\n");
  tree.write("QUIBOL.TMP", crlf_lines({"17       DAT"}));
  build();
  EXPECT_EQ(tree.read("QUIBOL.IDX"), "7\r\n17\r\nKJUNK\r\n");
}

TEST_F(ListingTest, BuildIndexWithoutAListingFailsBeforeTheIndexIsMade) {
  EXPECT_EQ(kind_raised([&] { build(); }), ErrorKind::file_not_found);
  EXPECT_FALSE(tree.exists("QUIBOL.IDX"));
}

// The new index takes the old one's place only once the listing is read to
// its end: a failure on the way leaves the index as it was.
TEST_F(ListingTest, AFailureBeforeTheEndOfTheListingLeavesTheIndexAsItWas) {
  std::vector<std::string> listing;
  for (int id = 100; id < 160; ++id)
    listing.push_back(std::to_string(id) + "      DAT");
  for (const bool old_index : {false, true}) {
    SCOPED_TRACE(old_index ? "an old index" : "no index");
    if (old_index)
      tree.write("QUIBOL.IDX", crlf_lines({"5"}));
    tree.write("QUIBOL.TMP", crlf_lines(listing));
    fs.add_fault({FaultOp::read, 3, "QUIBOL.TMP", false, ErrorKind::device});
    EXPECT_EQ(kind_raised([&] { build(); }), ErrorKind::device);
    fs.clear_faults();
    EXPECT_EQ(tree.exists("QUIBOL.IDX"), old_index);
    if (old_index) {
      EXPECT_EQ(tree.read("QUIBOL.IDX"), crlf_lines({"5"}));
    }
    const std::vector<std::string> left = old_index
                                              ? std::vector<std::string>{"QUIBOL.IDX", "QUIBOL.TMP"}
                                              : std::vector<std::string>{"QUIBOL.TMP"};
    EXPECT_EQ(tree.names(), left);
  }
}

// A listing that names nobody over a directory of records is not the
// listing of MS-DOS's DIR: the index stays as it was.
TEST_F(ListingTest, AListingThatNamesNoneOfTheRecordsIsRefused) {
  tree.write("17.DAT", "x");
  tree.write("23.DAT", "x");
  tree.write("QUIBOL.TMP",
             crlf_lines({" Volume in drive C has no label", "12/25/2026  03:50 PM  17.DAT"}));
  try {
    build();
    ADD_FAILURE() << "the listing was taken";
  } catch (const Error& error) {
    EXPECT_EQ(error.reason(),
              "it names none of the 2 player records of the data directory: it is not the DIR "
              "listing of MS-DOS");
    EXPECT_EQ(error.advice(), "let QUIBOL_COMSPEC or COMSPEC name quibol-cmd");
  }
  EXPECT_FALSE(tree.exists("QUIBOL.IDX"));
  // Over an empty data directory an empty index is right.
  std::filesystem::remove(tree.at("17.DAT"));
  std::filesystem::remove(tree.at("23.DAT"));
  build();
  EXPECT_EQ(tree.read("QUIBOL.IDX"), "");
}

TEST_F(ListingTest, InitWinnerStatusReplacesWhateverWasThere) {
  tree.write("WINNER.DAT", crlf_lines({"17", "250", "W", "more"}));
  init_winner_status(files, BoardPaths(files, data_directory));
  EXPECT_EQ(tree.read("WINNER.DAT"), crlf_lines({"NO WINNER", "0", "X"}));
}

// Records the interpreter runs instead of starting anything.
class CommandLog : public FaultHost {
 public:
  using FaultHost::FaultHost;
  std::string default_interpreter() override { return "/bin/true"; }
  int run_program(const std::string& program, const std::vector<std::string>& args) override {
    programs.push_back(program);
    commands.push_back(args);
    return status;
  }
  int status = 0;  // what every command ends with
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
  delete_index(log, rebuild_screen(fake.console), DosPath("C:\\WILDCAT\\QUIBOL\\"));
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.programs[0], "/bin/true");
  EXPECT_EQ(log.commands[0],
            (std::vector<std::string>{"/C",
                                      "IF EXIST C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX DEL "
                                      "C:\\WILDCAT\\QUIBOL\\QUIBOL.IDX"}));
}

TEST_F(CommandTest, WriteListingListsTheDirectoryWithoutItsLastCharacterThenPauses) {
  write_listing(log, rebuild_screen(fake.console), DosPath("C:\\WILDCAT\\QUIBOL\\"));
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.commands[0],
            (std::vector<std::string>{
                "/C", "DIR C:\\WILDCAT\\QUIBOL > C:\\WILDCAT\\QUIBOL\\QUIBOL.TMP"}));
  EXPECT_EQ(fake.clock.waits(), std::vector<std::uint64_t>{18});
}

// DOS names held no blank, so DOS quoted nothing; a data directory that holds
// one has every path of both commands quoted, and only then.
TEST_F(CommandTest, APathWithABlankIsQuotedEverywhereInBothCommands) {
  const DosPath data("C:\\My BBS\\WILDCAT\\QUIBOL\\");
  delete_index(log, rebuild_screen(fake.console), data);
  write_listing(log, rebuild_screen(fake.console), data);
  ASSERT_EQ(log.commands.size(), 2u);
  EXPECT_EQ(log.commands[0][1],
            "IF EXIST \"C:\\My BBS\\WILDCAT\\QUIBOL\\QUIBOL.IDX\" DEL "
            "\"C:\\My BBS\\WILDCAT\\QUIBOL\\QUIBOL.IDX\"");
  EXPECT_EQ(log.commands[1][1],
            "DIR \"C:\\My BBS\\WILDCAT\\QUIBOL\" > \"C:\\My BBS\\WILDCAT\\QUIBOL\\QUIBOL.TMP\"");
  // The quotes count against the interpreter's 124 characters: 2n + 38.
  EXPECT_TRUE(listing_commands_fit(DosPath("C:\\My " + std::string(36, 'D') + "\\")));
  EXPECT_FALSE(listing_commands_fit(DosPath("C:\\My " + std::string(37, 'D') + "\\")));
}

// A listing the interpreter could not make whole must never become the
// index: its failure stops the rebuild before anything else happens.
TEST_F(CommandTest, AListingTheInterpreterReportsFailedRaises) {
  log.status = 1;
  try {
    write_listing(log, rebuild_screen(fake.console), DosPath("C:\\WILDCAT\\QUIBOL\\"));
    ADD_FAILURE() << "the failed listing was taken";
  } catch (const Error& error) {
    EXPECT_EQ(error.reason(),
              "the command interpreter ended with status 1 for DIR C:\\WILDCAT\\QUIBOL > "
              "C:\\WILDCAT\\QUIBOL\\QUIBOL.TMP");
  }
  EXPECT_TRUE(fake.clock.waits().empty()) << "no pause for a listing that failed";
  // The delete's outcome is not looked at.
  delete_index(log, rebuild_screen(fake.console), DosPath("C:\\WILDCAT\\QUIBOL\\"));
}

TEST_F(CommandTest, WriteListingOfAnEmptyPathFailsBeforeAnyCommand) {
  EXPECT_EQ(kind_raised([&] { write_listing(log, rebuild_screen(fake.console), DosPath("")); }),
            ErrorKind::illegal_argument);
  EXPECT_TRUE(log.commands.empty());
  EXPECT_TRUE(listing_commands_fit(DosPath()));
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
    const DosPath path("C:\\" + std::string(length.length - 4, 'D') + "\\");
    ASSERT_EQ(path.text().size(), length.length);
    EXPECT_EQ(listing_commands_fit(path), length.delete_fits && length.listing_fits);
    log.commands.clear();

    const auto runs = [&](void (*operation)(ProcessEnvironment&, const RebuildScreen&,
                                            const DosPath&)) {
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
