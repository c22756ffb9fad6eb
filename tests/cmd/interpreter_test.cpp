#include "cmd/interpreter.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "host/file_system.h"
#include "support/case_table.h"
#include "support/crlf.h"
#include "support/fake_console.h"
#include "support/fault_host.h"
#include "support/host_times.h"
#include "support/temp_tree.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// The host's file system with a fixed amount of free space, so that the
// last line of a listing is known.
class FixedFreeSpace : public FaultHost {
 public:
  using FaultHost::FaultHost;
  std::uint64_t free_bytes(const std::string&) override { return 10'432'512; }
};

struct Stamp {
  int year, month, day, hour, minute;
};

std::chrono::sys_seconds moment_of(const Stamp& stamp) {
  using namespace std::chrono;
  return sys_days(year(stamp.year) / stamp.month / stamp.day) + hours(stamp.hour) +
         minutes(stamp.minute);
}

constexpr Stamp afternoon{2026, 12, 22, 15, 50};

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Drive C is a temporary tree; times are shown in UTC.
class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    processes.set_variable("QUIBOL_DRIVE_C", tree.host());
    tree.make_directory("DATA");
  }

  Result run(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    result.status = run_interpreter(fs, processes, clock, arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
  }
  Result run(const std::string& command) { return run(std::vector<std::string>{"/C", command}); }

  void touch(const std::string& relative, const Stamp& stamp) const {
    set_modified(tree.host(relative), moment_of(stamp));
  }
  // Made through the host's file system, so that the name is a host name
  // as the interpreter reads it back, whatever bytes it holds.
  void file(const std::string& relative, std::uint64_t size, const Stamp& stamp = afternoon) {
    host->open(tree.host(relative), OpenHow::write)->truncate(size);
    touch(relative, stamp);
  }
  void directory(const std::string& relative, const Stamp& stamp = afternoon) {
    tree.make_directory(relative);
    touch(relative, stamp);
  }

  TempTree tree;
  std::unique_ptr<FileSystem> host = make_host_file_system();
  FixedFreeSpace fs{*host};
  FakeProcesses processes{fs};
  FakeClock clock;
};

TEST_F(InterpreterTest, DirListsADirectoryInTheDosLayoutAndOrder) {
  directory("DATA/9sub");
  directory("DATA/adir");
  file("DATA/17.DAT", 123);
  file("DATA/123.DAT", 12345);
  file("DATA/PLAYER~1.DAT", 99);
  file("DATA/player_one.dat", 1);
  file("DATA/player_two.dat", 2);
  file("DATA/A.DAT", 1000);
  // Where the host keeps names apart by case, a second name that upper-cases
  // alike shows under a short name of its own; a host whose names ignore
  // case (Windows) holds only the one file.
  const bool names_apart_by_case = !tree.exists("DATA/a.dat");
  if (names_apart_by_case)
    file("DATA/a.dat", 5);
  file("DATA/.hidden", 7);
  touch("DATA", {2026, 12, 1, 0, 5});

  const Result result = run("DIR C:\\DATA");
  EXPECT_EQ(result.status, command_done) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> expected = {
      "",
      " Volume in drive C has no label",
      " Volume Serial Number is 0000-0000",
      " Directory of C:\\DATA",
      "",
      ".            <DIR>         12-01-26  12:05a",
      "..           <DIR>         12-01-26  12:05a",
      "9SUB         <DIR>         12-22-26   3:50p",
      "ADIR         <DIR>         12-22-26   3:50p",
      "123      DAT        12,345 12-22-26   3:50p",
      "17       DAT           123 12-22-26   3:50p",
      "A        DAT         1,000 12-22-26   3:50p",
      "A~1      DAT             5 12-22-26   3:50p",
      "PLAYER~1 DAT            99 12-22-26   3:50p",
      "PLAYER~2 DAT             1 12-22-26   3:50p",
      "PLAYER~3 DAT             2 12-22-26   3:50p",
      "       11 file(s)         13,575 bytes",
      "                  10,432,512 bytes free",
  };
  if (!names_apart_by_case) {
    std::erase(expected, "A~1      DAT             5 12-22-26   3:50p");
    expected[expected.size() - 2] = "       10 file(s)         13,570 bytes";
  }
  EXPECT_EQ(split_crlf(result.out), expected);
}

// One entry each: how its name, size, date and time are shown.
struct EntryCase {
  const char* what;
  const char* host_name;
  bool is_directory;
  std::uintmax_t size;
  Stamp stamp;
  const char* line;
};

class DirEntryTest : public InterpreterTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(DirEntryTest, ShowsTheEntryInItsColumns) {
  const EntryCase& entry = GetParam();
  const std::string relative = std::string("DATA/") + entry.host_name;
  if (entry.is_directory) {
    directory(relative, entry.stamp);
  } else {
    file(relative, entry.size, entry.stamp);
  }
  const Result result = run("DIR C:\\DATA");
  ASSERT_EQ(result.status, command_done) << result.err;
  const std::vector<std::string> lines = split_crlf(result.out);
  ASSERT_EQ(lines.size(), 10u) << result.out;
  EXPECT_EQ(lines[7], entry.line);
  EXPECT_EQ(lines[8].substr(0, 18), "        3 file(s) ");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DirEntryTest,
    ::testing::Values(EntryCase{"plain", "17.DAT", false, 123, afternoon,
                                "17       DAT           123 12-22-26   3:50p"},
                      EntryCase{"eight_and_three", "12345678.DAT", false, 12345, afternoon,
                                "12345678 DAT        12,345 12-22-26   3:50p"},
                      EntryCase{"no_extension", "NOEXT", false, 0, afternoon,
                                "NOEXT                    0 12-22-26   3:50p"},
                      EntryCase{"lower_case_shown_upper", "readme.txt", false, 7, afternoon,
                                "README   TXT             7 12-22-26   3:50p"},
                      EntryCase{"directory", "9sub", true, 0, afternoon,
                                "9SUB         <DIR>         12-22-26   3:50p"},
                      EntryCase{"commas", "BIG.BIN", false, 1234567890, afternoon,
                                "BIG      BIN 1,234,567,890 12-22-26   3:50p"},
                      EntryCase{"long_name", "verylongname", false, 1, afternoon,
                                "VERYLO~1                 1 12-22-26   3:50p"},
                      EntryCase{"long_extension", "toolong.text", false, 1, afternoon,
                                "TOOLON~1 TEX             1 12-22-26   3:50p"},
                      EntryCase{"short_long_name", "x.html", false, 1, afternoon,
                                "X~1      HTM             1 12-22-26   3:50p"},
                      EntryCase{"blank_dropped", "a b.txt", false, 1, afternoon,
                                "AB~1     TXT             1 12-22-26   3:50p"},
                      EntryCase{"two_dots", "a.b.c", false, 1, afternoon,
                                "AB~1     C               1 12-22-26   3:50p"},
                      EntryCase{"character_dos_refuses", "ab+c.d", false, 1, afternoon,
                                "AB_C~1   D               1 12-22-26   3:50p"},
                      // A name in UTF-8 shows in the letters of code page 437,
                      // upper-cased as DOS does; one it has no letter for, as
                      // a long name.
                      EntryCase{"not_ascii", "caf\xC3\xA9.txt", false, 1, afternoon,
                                "CAF\x90     TXT             1 12-22-26   3:50p"},
                      EntryCase{"no_letter_for_it", "x\xE6\x97\xA5.txt", false, 1, afternoon,
                                "X_~1     TXT             1 12-22-26   3:50p"},
                      EntryCase{"after_midnight",
                                "T.DAT",
                                false,
                                1,
                                {2026, 1, 2, 0, 5},
                                "T        DAT             1 01-02-26  12:05a"},
                      EntryCase{"noon",
                                "T.DAT",
                                false,
                                1,
                                {2026, 1, 2, 12, 0},
                                "T        DAT             1 01-02-26  12:00p"},
                      EntryCase{"late",
                                "T.DAT",
                                false,
                                1,
                                {2026, 1, 2, 23, 59},
                                "T        DAT             1 01-02-26  11:59p"},
                      EntryCase{"morning",
                                "T.DAT",
                                false,
                                1,
                                {1999, 10, 31, 9, 7},
                                "T        DAT             1 10-31-99   9:07a"}),
    case_table::test_name);

TEST_F(InterpreterTest, TheRedirectedFileExistsBeforeTheDirectoryIsRead) {
  file("DATA/17.DAT", 123);
  const Result result = run("DIR C:\\DATA > C:\\DATA\\QUIBOL.TMP");
  ASSERT_EQ(result.status, command_done) << result.err;
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> lines = split_crlf(tree.read("DATA/QUIBOL.TMP"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[8].substr(0, 26), "QUIBOL   TMP             0");
}

TEST_F(InterpreterTest, RedirectionReplacesOrAppends) {
  tree.write("DATA/OUT.TXT", "old content");
  ASSERT_EQ(run("dir c:\\data > c:\\data\\out.txt").status, command_done);
  const std::string first = tree.read("DATA/OUT.TXT");
  EXPECT_EQ(first.find("old content"), std::string::npos);
  EXPECT_EQ(tree.names("DATA"), std::vector<std::string>{"OUT.TXT"});

  ASSERT_EQ(run("DIR C:\\DATA >> C:\\DATA\\OUT.TXT").status, command_done);
  const std::string both = tree.read("DATA/OUT.TXT");
  ASSERT_EQ(both.substr(0, first.size()), first);
  const std::vector<std::string> second = split_crlf(both.substr(first.size()));
  ASSERT_EQ(second.size(), 10u);
  // The appended listing shows the file as long as the first listing.
  EXPECT_EQ(second[7].substr(13, 13), std::string(13 - std::to_string(first.size()).size(), ' ') +
                                          std::to_string(first.size()));
}

TEST_F(InterpreterTest, ARedirectionIntoAMissingNewFileIsCreatedUpperCase) {
  ASSERT_EQ(run("DIR C:\\DATA > C:\\data\\new.lst").status, command_done);
  EXPECT_EQ(tree.names("DATA"), std::vector<std::string>{"NEW.LST"});
}

TEST_F(InterpreterTest, AMissingDirectoryIsNotFound) {
  const Result result = run("DIR C:\\NOPE > C:\\DATA\\OUT.TXT");
  EXPECT_EQ(result.status, command_failed);
  EXPECT_NE(result.err.find("File not found"), std::string::npos) << result.err;
  EXPECT_EQ(split_crlf(tree.read("DATA/OUT.TXT")),
            (std::vector<std::string>{"", " Volume in drive C has no label",
                                      " Volume Serial Number is 0000-0000",
                                      " Directory of C:\\NOPE", "", "File not found"}));
}

TEST_F(InterpreterTest, ARedirectionIntoAMissingDirectoryFailsAndMakesNothing) {
  const auto before = tree.snapshot();
  const Result result = run("DIR C:\\DATA > C:\\NOPE\\OUT.TXT");
  EXPECT_EQ(result.status, command_failed);
  EXPECT_FALSE(result.err.empty());
  EXPECT_EQ(tree.snapshot(), before);
}

TEST_F(InterpreterTest, TheRootOfADriveHasNoDotEntries) {
  const Result result = run("DIR C:\\");
  ASSERT_EQ(result.status, command_done) << result.err;
  const std::vector<std::string> lines = split_crlf(result.out);
  ASSERT_EQ(lines.size(), 8u) << result.out;
  EXPECT_EQ(lines[3], " Directory of C:\\");
  EXPECT_EQ(lines[5].substr(0, 18), "DATA         <DIR>");
  EXPECT_EQ(lines[6], "        1 file(s)              0 bytes");
}

TEST_F(InterpreterTest, TheCommandArrivesAsOneArgumentOrSeveral) {
  file("DATA/17.DAT", 123);
  const Result two = run(std::vector<std::string>{"/C", "DIR C:\\DATA"});
  ASSERT_EQ(two.status, command_done) << two.err;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/C DIR C:\\DATA"},
        std::vector<std::string>{"/c", "dir", "c:\\data"}}) {
    const Result other = run(arguments);
    EXPECT_EQ(other.status, command_done) << other.err;
    EXPECT_EQ(other.out, two.out);
  }
}

TEST_F(InterpreterTest, IfExistGuardsADelete) {
  tree.write("DATA/QUIBOL.IDX", "17\r\n");
  tree.write("DATA/17.DAT", "x\r\n");
  const std::string command = "IF EXIST C:\\DATA\\QUIBOL.IDX DEL C:\\DATA\\QUIBOL.IDX";
  EXPECT_EQ(run(command).status, command_done);
  EXPECT_EQ(tree.names("DATA"), std::vector<std::string>{"17.DAT"});

  // Nothing to delete: nothing happens, and that is no failure.
  const Result again = run(command);
  EXPECT_EQ(again.status, command_done);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(tree.names("DATA"), std::vector<std::string>{"17.DAT"});
}

TEST_F(InterpreterTest, IfNotExistAndWildcardsInTheTest) {
  tree.write("DATA/17.dat", "x");
  tree.write("DATA/17.BAK", "x");
  EXPECT_EQ(run("IF NOT EXIST C:\\DATA\\17.DAT DEL C:\\DATA\\17.BAK").status, command_done);
  EXPECT_TRUE(tree.exists("DATA/17.BAK"));
  EXPECT_EQ(run("IF EXIST C:\\DATA\\*.DAT DEL C:\\DATA\\*.BAK").status, command_done);
  EXPECT_FALSE(tree.exists("DATA/17.BAK"));
  EXPECT_EQ(run("if not exist c:\\data\\none.* del c:\\data\\17.dat").status, command_done);
  EXPECT_EQ(tree.names("DATA"), std::vector<std::string>{});
}

TEST_F(InterpreterTest, DelTakesWildcardsOrAWholeDirectory) {
  tree.write("DATA/17.DAT", "x");
  tree.write("DATA/123.dat", "x");
  tree.write("DATA/QUIBOL.IDX", "x");
  tree.write("DATA/SUB/5.DAT", "x");
  EXPECT_EQ(run("DEL C:\\DATA\\*.DAT").status, command_done);
  EXPECT_EQ(tree.names("DATA"), (std::vector<std::string>{"QUIBOL.IDX", "SUB"}));

  EXPECT_EQ(run("ERASE C:\\DATA").status, command_done);
  EXPECT_EQ(tree.names("DATA"), std::vector<std::string>{"SUB"});
  EXPECT_EQ(tree.names("DATA/SUB"), std::vector<std::string>{"5.DAT"});

  const Result none = run("DEL C:\\DATA\\*.DAT");
  EXPECT_EQ(none.status, command_failed);
  EXPECT_NE(none.err.find("File not found"), std::string::npos) << none.err;
}

TEST_F(InterpreterTest, DelStopsAtAReadOnlyFile) {
  tree.write("DATA/1.DAT", "x");
  tree.write("DATA/2.DAT", "x");
  tree.write("DATA/3.DAT", "x");
  tree.make_read_only("DATA/2.DAT");
  const Result result = run("DEL C:\\DATA\\*.DAT");
  EXPECT_EQ(result.status, command_failed);
  EXPECT_NE(result.err.find("Access denied"), std::string::npos) << result.err;
  // What was deleted before it stays deleted.
  EXPECT_EQ(tree.names("DATA"), (std::vector<std::string>{"2.DAT", "3.DAT"}));
}

// A data directory with a blank in it, as QUIBOL quotes its paths there: a
// quoted part, of a path or of the whole of it, runs to the next quote or to
// the end of the command, and its quotes are not part of the name.
struct QuotedCase {
  const char* what;
  const char* command;
  std::vector<std::string> left;  // the names in "My BBS/QUIBOL" afterwards
};

class QuotedPathTest : public InterpreterTest, public ::testing::WithParamInterface<QuotedCase> {};

TEST_P(QuotedPathTest, NamesAPathThatHoldsABlank) {
  tree.write("My BBS/QUIBOL/QUIBOL.IDX", "17\r\n");
  tree.write("My BBS/QUIBOL/17.DAT", "x\r\n");
  tree.write("My BBS/QUIBOL/OLD LIST.TXT", "x\r\n");
  const Result result = run(GetParam().command);
  EXPECT_EQ(result.status, command_done) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(tree.names("My BBS/QUIBOL"), GetParam().left);
}

using Names = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Commands, QuotedPathTest,
    ::testing::Values(
        QuotedCase{"as_quibol_quotes_the_index",
                   "IF EXIST \"C:\\My BBS\\QUIBOL\\QUIBOL.IDX\" "
                   "DEL \"C:\\My BBS\\QUIBOL\\QUIBOL.IDX\"",
                   Names{"17.DAT", "OLD LIST.TXT"}},
        QuotedCase{"a_guard_that_does_not_hold",
                   "IF EXIST \"C:\\My BBS\\QUIBOL\\NONE.IDX\" "
                   "DEL \"C:\\My BBS\\QUIBOL\\QUIBOL.IDX\"",
                   Names{"17.DAT", "OLD LIST.TXT", "QUIBOL.IDX"}},
        QuotedCase{"not_exist_in_lower_case",
                   "if not exist \"c:\\my bbs\\quibol\\none.idx\" "
                   "erase \"c:\\my bbs\\quibol\\17.dat\"",
                   Names{"OLD LIST.TXT", "QUIBOL.IDX"}},
        QuotedCase{"one_component_quoted", "DEL C:\\\"My BBS\"\\QUIBOL\\QUIBOL.IDX",
                   Names{"17.DAT", "OLD LIST.TXT"}},
        QuotedCase{"the_start_quoted", "DEL \"C:\\My BBS\"\\QUIBOL\\17.DAT",
                   Names{"OLD LIST.TXT", "QUIBOL.IDX"}},
        QuotedCase{"a_blank_in_the_file_name", "DEL \"C:\\My BBS\\QUIBOL\\OLD LIST.TXT\"",
                   Names{"17.DAT", "QUIBOL.IDX"}},
        QuotedCase{"a_guard_with_a_blank_in_the_file_name",
                   "IF EXIST \"C:\\My BBS\\QUIBOL\\old list.txt\" "
                   "DEL C:\\\"My BBS\"\\QUIBOL\\17.DAT",
                   Names{"OLD LIST.TXT", "QUIBOL.IDX"}},
        QuotedCase{"wildcards_in_quotes", "DEL \"C:\\My BBS\\QUIBOL\\*.?DX\"",
                   Names{"17.DAT", "OLD LIST.TXT"}},
        QuotedCase{"a_quoted_directory_means_every_file", "ERASE \"C:\\My BBS\\QUIBOL\"", Names{}},
        QuotedCase{"a_quote_left_open_runs_to_the_end",
                   "IF EXIST \"C:\\My BBS\\QUIBOL\\QUIBOL.IDX\" "
                   "DEL \"C:\\My BBS\\QUIBOL\\QUIBOL.IDX",
                   Names{"17.DAT", "OLD LIST.TXT"}}),
    case_table::test_name);

TEST_F(InterpreterTest, DirOfAQuotedPathShowsItWithoutQuotes) {
  directory("My BBS/QUIBOL");
  file("My BBS/QUIBOL/17.DAT", 123);
  const std::string listed = "\"C:\\My BBS\\QUIBOL\"";
  const Result result = run("DIR " + listed + " > \"C:\\My BBS\\QUIBOL\\QUIBOL.TMP\"");
  ASSERT_EQ(result.status, command_done) << result.err;
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> lines = split_crlf(tree.read("My BBS/QUIBOL/QUIBOL.TMP"));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[3], " Directory of C:\\MY BBS\\QUIBOL");
  EXPECT_EQ(lines[7], "17       DAT           123 12-22-26   3:50p");
  EXPECT_EQ(lines[8].substr(0, 26), "QUIBOL   TMP             0");

  // Quoted in part, or against the > with no blank between, it is the same
  // directory and the same file.
  const Result to_screen = run("DIR " + listed);
  ASSERT_EQ(to_screen.status, command_done) << to_screen.err;
  EXPECT_EQ(run("DIR C:\\\"My BBS\"\\QUIBOL").out, to_screen.out);
  ASSERT_EQ(run("DIR " + listed + ">>\"C:\\My BBS\\QUIBOL\\QUIBOL.TMP\"").status, command_done);
  EXPECT_EQ(tree.names("My BBS/QUIBOL"), (Names{"17.DAT", "QUIBOL.TMP"}));
  const std::string both = tree.read("My BBS/QUIBOL/QUIBOL.TMP");
  EXPECT_EQ(split_crlf(both).size(), 22u) << both;
}

TEST_F(InterpreterTest, AGreaterThanSignInQuotesIsPartOfAName) {
  // Not a redirection: the directory of that name is looked for, and is not
  // there.
  const auto before = tree.snapshot();
  const Result result = run("DIR \"C:\\DATA > C:\\DATA\\OUT.TXT\"");
  EXPECT_EQ(result.status, command_failed);
  EXPECT_FALSE(result.err.empty());
  EXPECT_EQ(tree.snapshot(), before);

  // On a host whose names may hold > and |, they name files.
  try {
    file("DATA/A>B.DAT", 1);
    file("DATA/A|B.DAT", 1);
  } catch (const Error&) {
    GTEST_SKIP() << "this host's names hold no > or |";
  }
  EXPECT_EQ(run("DIR C:\\DATA > \"C:\\DATA\\A>B.LST\"").status, command_done);
  EXPECT_TRUE(tree.exists("DATA/A>B.LST"));
  EXPECT_EQ(run("IF EXIST \"C:\\DATA\\A>B.DAT\" DEL \"C:\\DATA\\A>B.DAT\"").status, command_done);
  EXPECT_EQ(run("DEL \"C:\\DATA\\A|B.DAT\"").status, command_done);
  EXPECT_EQ(tree.names("DATA"), Names{"A>B.LST"});
}

// Everything else is refused before anything runs, and never reaches a shell.
class RefusedTest : public InterpreterTest,
                    public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(RefusedTest, FailsOnStandardErrorAndChangesNothing) {
  tree.write("DATA/17.DAT", "17\r\n");
  tree.write("DATA/123.DAT", "123\r\n");
  const auto before = tree.snapshot();
  const Result result = run(GetParam());
  EXPECT_NE(result.status, command_done);
  EXPECT_EQ(result.err.rfind("quibol-cmd: ", 0), 0u) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(tree.snapshot(), before);
}

using Arguments = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedTest,
    ::testing::Values(Arguments{"/C", "ECHO hello > C:\\DATA\\X"},
                      Arguments{"/C", "COPY C:\\DATA\\17.DAT C:\\DATA\\18.DAT"},
                      Arguments{"/C", "rm -rf C:\\DATA"},
                      Arguments{"/C", "DIR C:\\DATA | DEL C:\\DATA\\17.DAT"},
                      Arguments{"/C", "DEL C:\\DATA\\17.DAT < C:\\DATA\\123.DAT"},
                      Arguments{"/C", "DIR C:\\DATA /W"}, Arguments{"/C", "DIR"},
                      Arguments{"/C", "DIR C:\\DATA > C:\\DATA\\A > C:\\DATA\\B"},
                      Arguments{"/C", "DIR C:\\DATA >"}, Arguments{"/C", "DEL"},
                      Arguments{"/C", "DEL C:\\DATA\\17.DAT C:\\DATA\\123.DAT"},
                      Arguments{"/C", "DEL C:\\DATA\\17.DAT > C:\\DATA\\OUT"},
                      Arguments{"/C", "DEL C:\\DATA\\17.DAT; touch C:\\DATA\\X"},
                      Arguments{"/C", "IF EXIST C:\\DATA\\17.DAT ECHO yes"},
                      Arguments{"/C", "IF NOT EXIST C:\\DATA\\NONE COPY a b"},
                      Arguments{"/C", "IF EXIST C:\\DATA\\17.DAT DEL C:\\DATA\\17.DAT && ls"},
                      Arguments{"/C", "IF ERRORLEVEL 1 DEL C:\\DATA\\17.DAT"},
                      Arguments{"/C", "IF EXIST C:\\DATA\\17.DAT"}, Arguments{"/C", ""},
                      Arguments{"/C"}, Arguments{}, Arguments{"DIR", "C:\\DATA"},
                      Arguments{"/K", "DEL C:\\DATA\\17.DAT"},
                      Arguments{"/CDEL C:\\DATA\\17.DAT"}));

// Quotes make a name of what they hold, and nothing more: an empty name is
// none, and what stands outside them is read as before.
INSTANTIATE_TEST_SUITE_P(
    Quoted, RefusedTest,
    ::testing::Values(Arguments{"/C", "DEL C:\\My BBS\\17.DAT"}, Arguments{"/C", "DEL \"\""},
                      Arguments{"/C", "DIR \"\""}, Arguments{"/C", "DIR \"C:\\DATA\" > \"\""},
                      Arguments{"/C", "IF EXIST \"\" DEL C:\\DATA\\17.DAT"},
                      Arguments{"/C", "DEL \"C:\\DATA\\17.DAT\" \"C:\\DATA\\123.DAT\""},
                      Arguments{"/C", "DEL \"C:\\DATA\\17.DAT\" > C:\\DATA\\OUT"},
                      Arguments{"/C", "DIR \"C:\\DATA\" | DEL C:\\DATA\\17.DAT"},
                      Arguments{"/C", "DEL \"C:\\DATA\\17.DAT\" < \"C:\\DATA\\123.DAT\""},
                      Arguments{"/C", "DIR \"C:\\DATA\" > \"C:\\DATA\\A\" > C:\\DATA\\B"},
                      Arguments{"/C", "\"ECHO\" hello > C:\\DATA\\X"},
                      Arguments{"/C", "IF EXIST \"C:\\DATA\\17.DAT\" \"COPY C:\\DATA\\17.DAT\""}));

}  // namespace
}  // namespace quibol
