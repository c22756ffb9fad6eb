// The numbered files over the in-memory file system: the line and field
// rules, the open modes, straight-through writing, 128-byte input blocks,
// deleting by pattern, making directories and rewriting by replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/case_table.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "support/raised.h"
#include "textio/files.h"

namespace quibol {
namespace {

using case_table::PrintTo;

// The host path of the directory the tests work in. It ends in a slash so that a bare file name
// can be appended, and so that a prefix test against it leaves out the directory itself.
const std::string data_dir = "/srv/bbs/WILDCAT/QUIBOL/";

// Two names for one place: tests prepare and inspect files by host path, while Files is given DOS
// names. With drive C at /srv/bbs, C:\WILDCAT\QUIBOL\T.TXT is /srv/bbs/WILDCAT/QUIBOL/T.TXT.
class FilesTest : public ::testing::Test {
 protected:
  // Names without a drive or a leading backslash are resolved from /srv/bbs/WILDCAT, so the later
  // tests can say quibol\new.dat and reach the data directory.
  FilesTest() : fs("/srv/bbs/WILDCAT"), processes(fs), files(fs, DosPaths(fs, processes)) {
    // Without this drive the names built by dos() would have no host directory to lead to.
    processes.set_variable("QUIBOL_DRIVE_C", "/srv/bbs");
    fs.add_directory(data_dir);
  }

  // The DOS name of a file of the data directory.
  static std::string dos(const std::string& name) { return "C:\\WILDCAT\\QUIBOL\\" + name; }

  // Members are built in the order of declaration, and each of the next two is given the ones
  // before it. Moving fs or processes down would hand an unbuilt object to a constructor.
  MemoryFileSystem fs;
  FakeProcesses processes;
  Files files;
};

// ---- whole-line rule

struct LineCase {
  const char* what;
  std::string contents;
  // The lines expected from read_line in order, without their line ends. An empty list means that
  // the file is at its end as soon as it is opened.
  std::vector<Text> lines;
};

class LineRule : public FilesTest, public ::testing::WithParamInterface<LineCase> {};

// Drains the file with at_end and read_line, then checks that the end is lasting: a further read
// raises, and at_end still answers true after that error.
TEST_P(LineRule, ReadsEveryLineThenEnds) {
  fs.add_file(data_dir + "T.TXT", GetParam().contents);
  files.open_file(1, dos("T.TXT"), FileMode::input);
  std::vector<Text> lines;
  // The end is tested before each read because a read at the end raises. An empty file therefore
  // never enters the loop and gives an empty list.
  while (!files.at_end(1))
    lines.push_back(files.read_line(1));
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(kind_raised([&] { files.read_line(1); }), ErrorKind::input_past_end);
  EXPECT_TRUE(files.at_end(1));
}

// A CR ends a line and takes one LF after it along; an LF without a CR is plain data. In
// "Ann\r\r\nBob" the first CR ends "Ann", the second ends an empty line together with its LF, and
// "Bob" is ended by the end of the data. The 300 x's reach into a third 128-byte block and must
// still come back as one line. The literals are split after \x1A because the B of Bob is a hex
// digit and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, LineRule,
    ::testing::Values(LineCase{"CrLfLines", "Ann\r\nBob\r\n", {"Ann", "Bob"}},
                      LineCase{"LfOnlyIsOneLine", "Ann\nBob\n", {"Ann\nBob\n"}},
                      LineCase{"Byte26EndsTheData",
                               "Ann\r\n\x1A"
                               "Bob\r\n",
                               {"Ann"}},
                      LineCase{"Byte26EndsALine",
                               "Ann\x1A"
                               "Bob\r\n",
                               {"Ann"}},
                      LineCase{"LastLineWithoutCrLf", "Ann\r\nBob", {"Ann", "Bob"}},
                      LineCase{"EmptyFile", "", {}}, LineCase{"OnlyByte26", "\x1A", {}},
                      LineCase{"EmptyLine", "\r\n", {""}},
                      LineCase{"CrFollowedByOtherByte", "Ann\rBob\r\n", {"Ann", "Bob"}},
                      LineCase{"CrCrLf", "Ann\r\r\nBob", {"Ann", "", "Bob"}},
                      LineCase{"LineKeptAsStored", " a, \t\"b\" \r\n", {" a, \t\"b\" "}},
                      LineCase{"LineLongerThanABlock",
                               std::string(300, 'x') + "\r\nEnd\r\n",
                               {std::string(300, 'x'), "End"}}),
    case_table::test_name);

// ---- field rule

struct FieldCase {
  const char* what;
  std::string contents;
  // Each expected field has its text and at_line_end, which is true when a line end or the end of
  // the data closed the field, and false when more of the same line follows.
  std::vector<Field> fields;
};

class FieldRule : public FilesTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldRule, ReadsEveryFieldThenEnds) {
  fs.add_file(data_dir + "T.TXT", GetParam().contents);
  files.open_file(1, dos("T.TXT"), FileMode::input);
  const std::vector<Field>& expected = GetParam().fields;
  // The loop runs by the expected count, not by at_end, so that a missing field fails inside it
  // and a surplus one fails at the at_end check below.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Stops the test here, since read_field at the end would raise out of the test body.
    ASSERT_FALSE(files.at_end(1)) << "field " << i;
    const Field field = files.read_field(1);
    EXPECT_EQ(field.text, expected[i].text) << "field " << i;
    EXPECT_EQ(field.at_line_end, expected[i].at_line_end) << "field " << i;
  }
  EXPECT_TRUE(files.at_end(1));
  EXPECT_EQ(kind_raised([&] { files.read_field(1); }), ErrorKind::input_past_end);
}

// Leading blanks are skipped and trailing ones kept. In "Ann,\r\n" the comma closes "Ann" with
// false, and the nothing left before the CR is a field of its own, empty with true. After a
// closing quote blanks are skipped; if neither a comma nor a line end follows, as in "Ann" Lee,
// the next field starts right there. Quotes protect commas, line ends and byte 26, and an unclosed
// quote runs to the end of the file. Outside quotes an LF without a CR is dropped, which joins
// Ann, Bob and Cy.
INSTANTIATE_TEST_SUITE_P(
    Files, FieldRule,
    ::testing::Values(
        FieldCase{"PlainLines", "Ann\r\n42\r\n", {{"Ann", true}, {"42", true}}},
        FieldCase{"LeadingBlanksSkipped", "  42\r\n", {{"42", true}}},
        FieldCase{"TrailingBlanksKept", "42  \r\n", {{"42  ", true}}},
        FieldCase{"CommaEndsAField", "Smith, John\r\n", {{"Smith", false}, {"John", true}}},
        FieldCase{"CommaAtLineEnd", "Ann,\r\nBob\r\n", {{"Ann", false}, {"", true}, {"Bob", true}}},
        FieldCase{"QuotedFieldKeepsItsComma", "\"Smith, John\"\r\n", {{"Smith, John", true}}},
        FieldCase{"QuotedThenComma", "\"Ann\"  ,Bob\r\n", {{"Ann", false}, {"Bob", true}}},
        FieldCase{
            "QuotedThenBlanksAndLineEnd", "\"Ann\" \t\r\nBob\r\n", {{"Ann", true}, {"Bob", true}}},
        FieldCase{"TextAfterClosingQuote", "\"Ann\"Lee\r\n", {{"Ann", false}, {"Lee", true}}},
        FieldCase{
            "BlankThenTextAfterClosingQuote", "\"Ann\" Lee\r\n", {{"Ann", false}, {"Lee", true}}},
        FieldCase{"QuotedOverLines",
                  "\"a\r\nb,\x1A"
                  "c\"\r\nd\r\n",
                  {{"a\r\nb,\x1A"
                    "c",
                    true},
                   {"d", true}}},
        FieldCase{"QuoteNeverClosed", "\"Ann\r\nBob\r\n", {{"Ann\r\nBob\r\n", true}}},
        FieldCase{"QuoteInsideUnquoted", "ab\"c\r\n", {{"ab\"c", true}}},
        FieldCase{"LfOnlyLinesJoin", "Ann\nBob\nCy,Dee\n", {{"AnnBobCy", false}, {"Dee", true}}},
        FieldCase{"TabDroppedBlanksAfterItKept", "\t  x\ty\r\n", {{"  xy", true}}},
        FieldCase{"Byte26EndsTheData",
                  "Ann\r\n\x1A"
                  "Bob\r\n",
                  {{"Ann", true}}},
        FieldCase{"Byte26EndsAField", "Ann\x1A", {{"Ann", true}}},
        FieldCase{"LastLineWithoutCrLf", "Ann\r\nBob", {{"Ann", true}, {"Bob", true}}},
        FieldCase{"EmptyFile", "", {}}, FieldCase{"EmptyLine", "\r\n", {{"", true}}},
        FieldCase{"CrFollowedByOtherByte", "Ann\rBob\r\n", {{"Ann", true}, {"Bob", true}}}),
    case_table::test_name);

// at_end looks for remaining bytes, not for a remaining field. A loop of at_end and read_field can
// thus still raise when a file ends in blanks.
TEST_F(FilesTest, BlanksAloneAreNotTheEndButHoldNoField) {
  fs.add_file(data_dir + "T.TXT", "   ");
  files.open_file(1, dos("T.TXT"), FileMode::input);
  EXPECT_FALSE(files.at_end(1));
  EXPECT_EQ(kind_raised([&] { files.read_field(1); }), ErrorKind::input_past_end);
}

// The two rules agree on values without commas, quotes, tabs or leading blanks. The sample has an
// inner blank, an empty line, numbers and a last line without CR LF. Two copies are opened under
// two numbers so that each rule keeps its own position.
TEST_F(FilesTest, PlainValueLinesReadTheSameByBothRules) {
  const std::string lines = "Ann Lee\r\n\r\n42\r\n-3.5\r\nlast";
  fs.add_file(data_dir + "A.TXT", lines);
  fs.add_file(data_dir + "B.TXT", lines);
  files.open_file(1, dos("A.TXT"), FileMode::input);
  files.open_file(2, dos("B.TXT"), FileMode::input);
  // File 1 drives the loop. The check inside catches file 2 ending too early, and the one after
  // the loop catches it ending too late.
  while (!files.at_end(1)) {
    ASSERT_FALSE(files.at_end(2));
    EXPECT_EQ(files.read_field(2).text, files.read_line(1));
  }
  EXPECT_TRUE(files.at_end(2));
}

TEST_F(FilesTest, InputIsReadIn128ByteBlocks) {
  std::string contents;
  for (int i = 0; i < 30; ++i)
    contents += "line " + std::to_string(i) + "\r\n";
  // The text is 10 lines of 8 bytes and 20 of 9, so 260 bytes, just over two blocks of 128. This
  // guards the setup: there must be full blocks and a partial one to observe.
  ASSERT_GT(contents.size(), 2 * input_block_size);
  fs.add_file(data_dir + "T.TXT", contents);
  files.open_file(1, dos("T.TXT"), FileMode::input);
  while (!files.at_end(1))
    files.read_line(1);

  // Division rounded up: (260 + 127) / 128 gives 3 blocks.
  const std::size_t blocks = (contents.size() + input_block_size - 1) / input_block_size;
  ASSERT_EQ(fs.reads().size(), blocks + 1);  // the last read finds the end
  for (const MemoryFileSystem::Read& read : fs.reads())
    EXPECT_EQ(read.asked, input_block_size);
  EXPECT_EQ(fs.reads()[0].got, input_block_size);
  // The last block with data brings what two full ones left over: 260 - 256 = 4 bytes.
  EXPECT_EQ(fs.reads()[blocks - 1].got, contents.size() - (blocks - 1) * input_block_size);
  // At the end nothing more is asked of the disk.
  files.at_end(1);
  EXPECT_EQ(fs.reads().size(), blocks + 1);
}

// The file is 506 bytes long, enough for four blocks, but byte 26 is already in the first. One
// read in the log shows that neither at_end nor the failing read_field went back to the disk for
// more.
TEST_F(FilesTest, BytesAfterAByte26AreNeverRead) {
  fs.add_file(data_dir + "T.TXT", "Ann\r\n\x1A" + std::string(500, 'x'));
  files.open_file(1, dos("T.TXT"), FileMode::input);
  EXPECT_EQ(files.read_line(1), "Ann");
  EXPECT_TRUE(files.at_end(1));
  EXPECT_EQ(kind_raised([&] { files.read_field(1); }), ErrorKind::input_past_end);
  EXPECT_EQ(fs.reads().size(), 1u);
}

// The file is a single line one byte over the limit. It raises an error; it is not cut to fit.
TEST_F(FilesTest, ALineOverTheTextLimitIsTooLong) {
  fs.add_file(data_dir + "T.TXT", std::string(max_text_length + 1, 'x'));
  files.open_file(1, dos("T.TXT"), FileMode::input);
  EXPECT_EQ(kind_raised([&] { files.read_line(1); }), ErrorKind::text_too_long);
}

// ---- writing

TEST_F(FilesTest, EveryWriteIsOneSystemWrite) {
  files.open_file(1, dos("OUT.TXT"), FileMode::output);
  files.write_text(1, "Ann, \"Lee\"  ");
  files.write_line_end(1);
  files.write_text(1, std::string(300, 'x'));
  files.write_line_end(1);
  // Text and line end are separate calls and so separate writes. The 300 bytes go out in one
  // piece, since the 128-byte blocks apply to input alone, and quotes and trailing blanks are
  // written unchanged.
  const std::vector<std::string> expected = {"Ann, \"Lee\"  ", "\r\n", std::string(300, 'x'),
                                             "\r\n"};
  std::vector<std::string> written;
  for (const MemoryFileSystem::Write& write : fs.writes()) {
    EXPECT_EQ(write.path, data_dir + "OUT.TXT");
    written.push_back(write.data);
  }
  EXPECT_EQ(written, expected);
  // Straight through: the bytes are in the file before it is closed.
  EXPECT_EQ(fs.contents(data_dir + "OUT.TXT"),
            "Ann, \"Lee\"  \r\n" + std::string(300, 'x') + "\r\n");
  files.close_file(1);
  EXPECT_EQ(fs.contents(data_dir + "OUT.TXT"),
            "Ann, \"Lee\"  \r\n" + std::string(300, 'x') + "\r\n");
}

// Opening for output does the emptying, before anything is written, so opening and closing without
// a write still loses the old contents.
TEST_F(FilesTest, OutputEmptiesTheFileAtOnce) {
  fs.add_file(data_dir + "OLD.TXT", "old contents\r\n");
  files.open_file(1, dos("OLD.TXT"), FileMode::output);
  EXPECT_EQ(fs.contents(data_dir + "OLD.TXT"), "");
  files.close_file(1);
  EXPECT_EQ(fs.contents(data_dir + "OLD.TXT"), "");
}

TEST_F(FilesTest, AShortWriteIsDiskFullAndKeepsWhatWasWritten) {
  files.open_file(1, dos("OUT.TXT"), FileMode::output);
  files.write_text(1, "Ann");
  // Leaves room for exactly one more byte. Of the CR LF only the CR fits, which is why the file
  // ends as "Ann\r": the part that was written is not taken back.
  fs.set_capacity(fs.used_bytes() + 1);
  EXPECT_EQ(kind_raised([&] { files.write_line_end(1); }), ErrorKind::disk_full);
  EXPECT_EQ(fs.contents(data_dir + "OUT.TXT"), "Ann\r");
}

struct AppendCase {
  const char* what;
  // No value means that the file does not exist before the open, which is a different case from an
  // existing empty file.
  std::optional<std::string> existing;
  std::string written;
  std::string result;
};

class Append : public FilesTest, public ::testing::WithParamInterface<AppendCase> {};

// Append looks for the first byte 26 within the last 256 bytes and starts writing on top of it, or
// at the end of the file if there is none.
TEST_P(Append, WritesOverTheFirstByte26OfTheLast256Bytes) {
  const AppendCase& c = GetParam();
  if (c.existing)
    fs.add_file(data_dir + "LOG.TXT", *c.existing);
  files.open_file(1, dos("LOG.TXT"), FileMode::append);
  files.write_text(1, c.written);
  files.close_file(1);
  EXPECT_EQ(fs.contents(data_dir + "LOG.TXT"), c.result);
}

// Longer than the 256 bytes searched, so that a byte 26 placed before it is out of reach.
const std::string filler(300, 'f');

// Writing over byte 26 does not shorten the file. In OverByte26NothingCut the 5 bytes of "Bob\r\n"
// replace byte 26 and "0123", and "456789" remains behind them. The last two cases mark the edge
// of the search: before the filler byte 26 is 301 bytes from the end and stays; in the other the
// file has 258 bytes and byte 26 is at offset 2, the first of the last 256, so it is overwritten.
INSTANTIATE_TEST_SUITE_P(
    Files, Append,
    ::testing::Values(AppendCase{"MissingFileIsCreated", std::nullopt, "Ann\r\n", "Ann\r\n"},
                      AppendCase{"AtTheEnd", "Ann\r\n", "Bob\r\n", "Ann\r\nBob\r\n"},
                      AppendCase{"OverAFinalByte26", "Ann\r\n\x1A", "Bob\r\n", "Ann\r\nBob\r\n"},
                      AppendCase{"OverByte26NothingCut",
                                 "Ann\r\n\x1A"
                                 "0123456789",
                                 "Bob\r\n",
                                 "Ann\r\nBob\r\n"
                                 "456789"},
                      AppendCase{"FirstByte26Wins",
                                 "A\x1A"
                                 "B\x1A",
                                 "C", "ACB\x1A"},
                      AppendCase{"Byte26BeforeTheLast256IsLeft", "\x1A" + filler, "X",
                                 "\x1A" + filler + "X"},
                      AppendCase{"Byte26Just256BeforeTheEnd", "ab\x1A" + std::string(255, 'f'), "X",
                                 "abX" + std::string(255, 'f')}),
    case_table::test_name);

// The file is there after the open alone, with no write or close needed.
TEST_F(FilesTest, AppendOfAMissingFileCreatesItAtOpen) {
  files.open_file(1, dos("NEW.TXT"), FileMode::append);
  EXPECT_EQ(fs.contents(data_dir + "NEW.TXT"), "");
}

// ---- open refusals and file numbers

TEST_F(FilesTest, OpenRefusesBadNamesAndBusyNumbers) {
  fs.add_file(data_dir + "A.TXT", "a\r\n");
  // Keeps number 1 busy for the table below, while number 2 stays free for the names that must
  // fail on their own account.
  files.open_file(1, dos("A.TXT"), FileMode::input);
  struct Refusal {
    int number;
    std::string name;
    FileMode mode;
    ErrorKind kind;
  };
  // Numbers run from 1 to 255, so 0 and 256 are refused even with a good name. A missing
  // directory, or a file used as one, is path_not_found; only a missing last part is
  // file_not_found. A directory opened as a file is access_denied in all four modes.
  const std::vector<Refusal> refusals = {
      {2, "", FileMode::input, ErrorKind::bad_file_name},
      {2, dos("*.TXT"), FileMode::output, ErrorKind::bad_file_name},
      {2, dos("A?.TXT"), FileMode::append, ErrorKind::bad_file_name},
      {1, dos("A.TXT"), FileMode::input, ErrorKind::file_already_open},
      {1, dos("B.TXT"), FileMode::output, ErrorKind::file_already_open},
      {0, dos("A.TXT"), FileMode::input, ErrorKind::bad_file_number},
      {256, dos("A.TXT"), FileMode::input, ErrorKind::bad_file_number},
      {2, dos("MISSING.TXT"), FileMode::input, ErrorKind::file_not_found},
      {2, "C:\\WILDCAT\\NODIR\\A.TXT", FileMode::input, ErrorKind::path_not_found},
      {2, "C:\\WILDCAT\\NODIR\\A.TXT", FileMode::output, ErrorKind::path_not_found},
      {2, "C:\\WILDCAT\\QUIBOL\\A.TXT\\B.TXT", FileMode::input, ErrorKind::path_not_found},
      {2, "C:\\WILDCAT\\QUIBOL", FileMode::input, ErrorKind::access_denied},
      {2, "C:\\WILDCAT\\QUIBOL", FileMode::output, ErrorKind::access_denied},
      {2, "C:\\WILDCAT\\QUIBOL", FileMode::append, ErrorKind::access_denied},
      {2, "C:\\WILDCAT\\QUIBOL", FileMode::replace, ErrorKind::access_denied},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(kind_raised([&] { files.open_file(r.number, r.name, r.mode); }), r.kind)
        << "#" << r.number << " " << r.name;
  }
  EXPECT_FALSE(files.is_open(2));
  // The count takes in directories as well as A.TXT. It would grow if, say, the refused output
  // open of B.TXT on busy number 1 had created the file first.
  EXPECT_EQ(fs.paths().size(), 6u) << "nothing was created";
}

TEST_F(FilesTest, AReadOnlyFileIsRefusedForWriting) {
  fs.add_file(data_dir + "RO.TXT", "kept\r\n");
  fs.set_read_only(data_dir + "RO.TXT");
  // Each refusal must leave number 1 free, or the next round and the input open below would meet
  // file_already_open. The contents checked after the loop show that output did not empty the file
  // before being refused.
  for (FileMode mode : {FileMode::output, FileMode::append, FileMode::replace}) {
    EXPECT_EQ(kind_raised([&] { files.open_file(1, dos("RO.TXT"), mode); }),
              ErrorKind::access_denied);
    EXPECT_FALSE(files.is_open(1));
  }
  EXPECT_EQ(fs.contents(data_dir + "RO.TXT"), "kept\r\n");
  files.open_file(1, dos("RO.TXT"), FileMode::input);
  EXPECT_EQ(files.read_line(1), "kept");
}

TEST_F(FilesTest, NamesAreUpperCasedAndFoundWithoutRegardToCase) {
  fs.add_file(data_dir + "17.dat", "Ann\r\n");
  // The host file is spelt in lower case and is found all the same. Only a file that has to be
  // created, as the next one, gets the upper-cased spelling.
  files.open_file(1, "c:\\wildcat\\quibol\\17.dat", FileMode::input);
  EXPECT_EQ(files.read_line(1), "Ann");
  files.open_file(2, "c:\\wildcat\\quibol\\new.dat", FileMode::output);
  EXPECT_TRUE(fs.exists(data_dir + "NEW.DAT"));
  // Only a to z change; other bytes are kept, and a new name is spelt in
  // UTF-8 (0x84 is a umlaut).
  files.open_file(3, "quibol\\\x84x.dat", FileMode::output);
  EXPECT_TRUE(fs.exists(data_dir + "\xC3\xA4X.DAT"));
}

// A name of 300 bytes is cut silently, not refused. Having no drive or directory, it lands in the
// starting directory.
TEST_F(FilesTest, NamesAreCutAt255Bytes) {
  files.open_file(1, std::string(300, 'a'), FileMode::output);
  EXPECT_TRUE(fs.exists("/srv/bbs/WILDCAT/" + std::string(max_name_length, 'A')));
}

TEST_F(FilesTest, ReadingWritingAndTestingNeedTheRightMode) {
  fs.add_file(data_dir + "IN.TXT", "in\r\n");
  files.open_file(1, dos("IN.TXT"), FileMode::input);
  files.open_file(2, dos("OUT.TXT"), FileMode::output);
  files.open_file(3, dos("LOG.TXT"), FileMode::append);
  files.open_file(4, dos("REC.DAT"), FileMode::replace);
  struct Misuse {
    std::string what;
    // Holds the call unmade, so that the table can be filled first and each entry run under
    // kind_raised afterwards.
    std::function<void()> call;
    ErrorKind kind;
  };
  std::vector<Misuse> misuses = {
      {"write_text to input", [&] { files.write_text(1, "x"); }, ErrorKind::bad_file_mode},
      {"write_line_end to input", [&] { files.write_line_end(1); }, ErrorKind::bad_file_mode},
  };
  // Output, append and replace are all write-only: even the at_end test is refused there, because
  // it belongs to reading.
  for (int number : {2, 3, 4}) {
    const std::string n = " #" + std::to_string(number);
    // The number is captured by value because the call runs after this loop is over. A reference
    // to the loop variable would dangle by then.
    misuses.push_back(
        {"read_line" + n, [&, number] { files.read_line(number); }, ErrorKind::bad_file_mode});
    misuses.push_back(
        {"read_field" + n, [&, number] { files.read_field(number); }, ErrorKind::bad_file_mode});
    misuses.push_back(
        {"at_end" + n, [&, number] { files.at_end(number); }, ErrorKind::bad_file_mode});
  }
  // Number 5 was not opened, so the error is about the number and not about the mode.
  misuses.push_back(
      {"write_text closed", [&] { files.write_text(5, "x"); }, ErrorKind::bad_file_number});
  misuses.push_back(
      {"write_line_end closed", [&] { files.write_line_end(5); }, ErrorKind::bad_file_number});
  misuses.push_back({"read_line closed", [&] { files.read_line(5); }, ErrorKind::bad_file_number});
  misuses.push_back(
      {"read_field closed", [&] { files.read_field(5); }, ErrorKind::bad_file_number});
  misuses.push_back({"at_end closed", [&] { files.at_end(5); }, ErrorKind::bad_file_number});
  misuses.push_back({"at_end #0", [&] { files.at_end(0); }, ErrorKind::bad_file_number});
  for (const Misuse& misuse : misuses) {
    EXPECT_EQ(kind_raised(misuse.call), misuse.kind) << misuse.what;
  }
}

// Closing a number that was never opened is no error, so callers may close without asking is_open
// first.
TEST_F(FilesTest, ClosingFreesTheNumberAndIgnoresClosedOnes) {
  files.close_file(7);
  files.open_file(1, dos("A.TXT"), FileMode::output);
  files.close_file(1);
  EXPECT_FALSE(files.is_open(1));
  // Succeeds only if the close really freed number 1; the file itself exists because the output
  // open created it.
  files.open_file(1, dos("A.TXT"), FileMode::input);
  EXPECT_TRUE(files.is_open(1));
}

TEST_F(FilesTest, CloseAllClosesEveryFile) {
  fs.add_file(data_dir + "IN.TXT", "in\r\n");
  files.open_file(1, dos("IN.TXT"), FileMode::input);
  files.open_file(2, dos("OUT.TXT"), FileMode::output);
  files.write_text(2, "out");
  // 255 is the highest number allowed, so close_all has to cover the range to its very end.
  files.open_file(255, dos("LOG.TXT"), FileMode::append);
  files.close_all();
  for (int number : {1, 2, 255})
    EXPECT_FALSE(files.is_open(number));
  // Text written in output mode survives close_all. A file opened for replace is treated
  // differently: its pending text is dropped.
  EXPECT_EQ(fs.contents(data_dir + "OUT.TXT"), "out");
  EXPECT_EQ(fs.contents(data_dir + "IN.TXT"), "in\r\n");
}

// ---- deleting by pattern

class DeleteFiles : public FilesTest {
 protected:
  // Each entry tests one part of the matching: a lower-case name, another extension, no extension,
  // a leading dot, and a directory whose name fits *.DAT.
  DeleteFiles() {
    fs.add_file(data_dir + "17.DAT");
    fs.add_file(data_dir + "18.dat");
    fs.add_file(data_dir + "NOTES.TXT");
    fs.add_file(data_dir + "README");
    fs.add_file(data_dir + ".HIDDEN.DAT");
    fs.add_directory(data_dir + "SUB.DAT");
  }

  // The names still present in the data directory, in the order paths() gives them. Directories
  // are listed too, which is how SUB.DAT can be seen to survive.
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const std::string& path : fs.paths()) {
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // path begins with data_dir.
      if (path.rfind(data_dir, 0) == 0)
        names.push_back(path.substr(data_dir.size()));
    }
    return names;
  }
};

TEST_F(DeleteFiles, DeletesOrdinaryFilesThatMatch) {
  files.delete_files("C:\\WILDCAT\\QUIBOL\\*.DAT");
  EXPECT_EQ(left(), (std::vector<std::string>{".HIDDEN.DAT", "NOTES.TXT", "README", "SUB.DAT"}));
}

TEST_F(DeleteFiles, PatternsAreMatchedWithoutRegardToCase) {
  files.delete_files("quibol\\1?.Dat");
  // The log of removals has the names as they are stored, so 18.dat keeps its lower case here.
  EXPECT_EQ(fs.removed(), (std::vector<std::string>{data_dir + "17.DAT", data_dir + "18.dat"}));
}

TEST_F(DeleteFiles, ATrailingBackslashMeansEveryFileOfTheDirectory) {
  files.delete_files("C:\\WILDCAT\\QUIBOL\\");
  EXPECT_EQ(left(), (std::vector<std::string>{".HIDDEN.DAT", "SUB.DAT"}));
}

TEST_F(DeleteFiles, ATrailingColonMeansEveryFileOfTheDrive) {
  // Set after files was built and still in force, so the drive is looked up when a name is used,
  // not once at the start.
  processes.set_variable("QUIBOL_DRIVE_D", data_dir);
  files.delete_files("d:");
  EXPECT_EQ(left(), (std::vector<std::string>{".HIDDEN.DAT", "SUB.DAT"}));
}

// A dot name and a directory count as no match even when named exactly, so the caller sees
// file_not_found and not a refusal.
TEST_F(DeleteFiles, NoMatchIsFileNotFound) {
  EXPECT_EQ(kind_raised([&] { files.delete_files("C:\\WILDCAT\\QUIBOL\\*.BAK"); }),
            ErrorKind::file_not_found);
  EXPECT_EQ(kind_raised([&] { files.delete_files("C:\\WILDCAT\\QUIBOL\\.HIDDEN.DAT"); }),
            ErrorKind::file_not_found);
  EXPECT_EQ(kind_raised([&] { files.delete_files("C:\\WILDCAT\\QUIBOL\\SUB.DAT"); }),
            ErrorKind::file_not_found);
  EXPECT_TRUE(fs.removed().empty());
}

// Unlike a trailing backslash or colon, an empty pattern does not stand for every file.
TEST_F(DeleteFiles, AnEmptyPatternIsIllegal) {
  EXPECT_EQ(kind_raised([&] { files.delete_files(""); }), ErrorKind::illegal_argument);
}

// Files go one at a time in name order: 17.DAT is deleted, 18.dat raises, and NOTES.TXT is not
// reached. Nothing is restored after the error.
TEST_F(DeleteFiles, AReadOnlyFileStopsTheDeleteAndEarlierOnesStayDeleted) {
  fs.set_read_only(data_dir + "18.dat");
  EXPECT_EQ(kind_raised([&] { files.delete_files("C:\\WILDCAT\\QUIBOL\\*.*"); }),
            ErrorKind::access_denied);
  EXPECT_EQ(fs.removed(), std::vector<std::string>{data_dir + "17.DAT"});
  EXPECT_TRUE(fs.exists(data_dir + "18.dat"));
  EXPECT_TRUE(fs.exists(data_dir + "NOTES.TXT"));
}

// ---- making directories

TEST_F(FilesTest, MakeDirectoryCreatesOneDirectory) {
  // The new directory's name is upper-cased like that of a new file, while its parent must exist
  // already.
  files.make_directory("c:\\wildcat\\new");
  EXPECT_EQ(fs.made_directories(), std::vector<std::string>{"/srv/bbs/WILDCAT/NEW"});
  EXPECT_EQ(fs.type_of("/srv/bbs/WILDCAT/NEW"), EntryType::directory);
}

TEST_F(FilesTest, MakeDirectoryRefusals) {
  fs.add_file("/srv/bbs/WILDCAT/FILE");
  struct Refusal {
    std::string path;
    ErrorKind kind;
  };
  // A name already in use, by a file or a directory and in either case of letters, is
  // access_denied. A missing parent, a wildcard and an empty path are all path_not_found.
  const std::vector<Refusal> refusals = {
      {"C:\\WILDCAT\\QUIBOL", ErrorKind::access_denied},
      {"c:\\wildcat\\quibol", ErrorKind::access_denied},
      {"C:\\WILDCAT\\FILE", ErrorKind::access_denied},
      {"C:\\WILDCAT\\NO\\NEW", ErrorKind::path_not_found},
      {"C:\\WILDCAT\\NEW*", ErrorKind::path_not_found},
      {"C:\\WILDCAT\\NEW?", ErrorKind::path_not_found},
      {"", ErrorKind::path_not_found},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(kind_raised([&] { files.make_directory(r.path); }), r.kind) << r.path;
  }
  EXPECT_TRUE(fs.made_directories().empty());
}

// ---- rewriting by replacement

class Replace : public FilesTest {
 protected:
  Replace() {
    fs.add_file(record, "old\r\n");
    // Gives the record known permissions, so that a test can tell whether they pass to the file
    // that replaces it.
    fs.set_permissions(record, 0640);
  }

  // Recognises temporary files by the ~QUIBOL in their names. If that part of the name changed,
  // the checks that none is left would pass without testing anything.
  bool temp_left() const {
    const std::vector<std::string> all = fs.paths();
    return std::any_of(all.begin(), all.end(),
                       [](const std::string& path) { return path.find("~QUIBOL") != path.npos; });
  }

  // Its initialiser runs before the constructor body, which already uses it.
  const std::string record = data_dir + "17.DAT";
};

TEST_F(Replace, CommitsAtCloseKeepingThePermissions) {
  files.open_file(2, dos("17.DAT"), FileMode::replace);
  files.write_text(2, "new");
  files.write_line_end(2);
  // The record stays whole until the new one is complete.
  EXPECT_EQ(fs.contents(record), "old\r\n");
  ASSERT_EQ(fs.writes().size(), 2u);
  // The temporary name is chosen inside Files, so the test learns it from the log of writes.
  const std::string temp = fs.writes()[0].path;
  EXPECT_EQ(fs.writes()[1].path, temp);
  EXPECT_EQ(fs.contents(temp), "new\r\n") << "written straight through";

  files.close_file(2);
  EXPECT_EQ(fs.contents(record), "new\r\n");
  EXPECT_EQ(fs.permissions(record), 0640u);
  ASSERT_EQ(fs.renamed().size(), 1u);
  // One rename puts the finished file in the record's place, so the record holds either the old
  // text or the whole new one.
  EXPECT_EQ(fs.renamed()[0].from, temp);
  EXPECT_EQ(fs.renamed()[0].to, record);
  // Beside the record, under a name the index rebuild never takes for a player.
  EXPECT_EQ(temp.rfind(data_dir, 0), 0u);
  const char first = temp[data_dir.size()];
  EXPECT_FALSE(first >= '0' && first <= '9') << temp;
  EXPECT_FALSE(temp_left());
  EXPECT_FALSE(files.is_open(2));
}

TEST_F(Replace, CreatesAMissingRecordAtClose) {
  files.open_file(2, dos("NEW.DAT"), FileMode::replace);
  files.write_text(2, "x");
  // Until the close there is no record at all, not even an empty one, unlike output and append,
  // which create the file when it is opened.
  EXPECT_FALSE(fs.exists(data_dir + "NEW.DAT"));
  files.close_file(2);
  EXPECT_EQ(fs.contents(data_dir + "NEW.DAT"), "x");
  EXPECT_FALSE(temp_left());
}

// The counterpart of close_file for a replacement: it frees the number as well, but deletes the
// temporary file where close_file would rename it.
TEST_F(Replace, AbandonLeavesTheRecordAndRemovesTheTemporaryFile) {
  files.open_file(2, dos("17.DAT"), FileMode::replace);
  files.write_text(2, "half");
  files.abandon_file(2);
  EXPECT_EQ(fs.contents(record), "old\r\n");
  EXPECT_FALSE(temp_left());
  EXPECT_FALSE(files.is_open(2));
  EXPECT_TRUE(fs.renamed().empty());
}

// close_all abandons replacements and does not commit them, so half-written text cannot take the
// record's place.
TEST_F(Replace, CloseAllDropsPendingReplacements) {
  files.open_file(1, dos("17.DAT"), FileMode::replace);
  files.write_text(1, "half");
  files.close_all();
  EXPECT_EQ(fs.contents(record), "old\r\n");
  EXPECT_FALSE(temp_left());
}

TEST_F(Replace, AReadOnlyRecordIsRefusedBeforeAnythingIsCreated) {
  fs.set_read_only(record);
  // Comparing the full list of paths also catches a temporary file that was left behind.
  const std::vector<std::string> before = fs.paths();
  EXPECT_EQ(kind_raised([&] { files.open_file(2, dos("17.DAT"), FileMode::replace); }),
            ErrorKind::access_denied);
  EXPECT_EQ(fs.paths(), before);
  EXPECT_EQ(fs.contents(record), "old\r\n");
  EXPECT_FALSE(files.is_open(2));
}

TEST_F(Replace, AMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(
      kind_raised([&] { files.open_file(2, "C:\\WILDCAT\\NODIR\\17.DAT", FileMode::replace); }),
      ErrorKind::path_not_found);
  EXPECT_FALSE(files.is_open(2));
}

// A file already there under the name a replacement picks, whatever it
// is, is never written through: the replacement is refused instead.
TEST_F(Replace, ANameTakenAheadIsNeverWrittenThrough) {
  std::string temp;
  {
    // A trial run on a copy finds out which temporary name will be picked, without touching fs.
    // This relies on the same file number and the same files leading to the same name.
    MemoryFileSystem probe = fs.copy();
    Files probe_files(probe, DosPaths(probe, processes));
    probe_files.open_file(2, dos("17.DAT"), FileMode::replace);
    probe_files.write_text(2, "x");
    temp = probe.writes().back().path;
  }
  // With the name taken, the open itself must fail, before any text is accepted, and both the
  // planted file and the record keep their contents.
  fs.add_file(temp, "planted\r\n");
  EXPECT_EQ(kind_raised([&] { files.open_file(2, dos("17.DAT"), FileMode::replace); }),
            ErrorKind::access_denied);
  EXPECT_EQ(fs.contents(temp), "planted\r\n");
  EXPECT_EQ(fs.contents(record), "old\r\n");
  EXPECT_FALSE(files.is_open(2));
}

TEST_F(Replace, AFailedCommitRemovesTheTemporaryFileAndRaises) {
  files.open_file(2, dos("17.DAT"), FileMode::replace);
  files.write_text(2, "new\r\n");
  // Something else takes the record's name meanwhile.
  fs.remove_file(record);
  // A file cannot be renamed over a directory, so the commit fails at its last step. The close
  // raises, yet it still has to delete the temporary file and free the number.
  fs.add_directory(record);
  EXPECT_EQ(kind_raised([&] { files.close_file(2); }), ErrorKind::access_denied);
  EXPECT_FALSE(temp_left());
  EXPECT_FALSE(files.is_open(2));
}

TEST_F(Replace, EachNumberHasItsOwnTemporaryFile) {
  fs.add_file(data_dir + "18.DAT", "old 18\r\n");
  files.open_file(1, dos("17.DAT"), FileMode::replace);
  files.open_file(2, dos("18.DAT"), FileMode::replace);
  files.write_text(1, "new 17");
  files.write_text(2, "new 18");
  // Closed in the opposite order to the opens, so that a commit which took the wrong temporary
  // file would show up as swapped contents.
  files.close_file(2);
  files.close_file(1);
  EXPECT_EQ(fs.contents(record), "new 17");
  EXPECT_EQ(fs.contents(data_dir + "18.DAT"), "new 18");
  ASSERT_EQ(fs.renamed().size(), 2u);
  EXPECT_NE(fs.renamed()[0].from, fs.renamed()[1].from);
}

}  // namespace
}  // namespace quibol
