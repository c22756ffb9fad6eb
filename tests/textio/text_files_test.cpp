// The text files over the in-memory file system: the line and field rules,
// 128-byte input blocks, straight-through writing, extending, the refusals
// of names and files, deleting by pattern, making directories and rewriting
// by replacement.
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
#include "textio/text_files.h"

namespace quibol {
namespace {

using case_table::PrintTo;

const std::string data_dir = "/srv/bbs/WILDCAT/QUIBOL/";

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : fs("/srv/bbs/WILDCAT"), processes(fs), files(fs, DosPaths(fs, processes)) {
    processes.set_variable("QUIBOL_DRIVE_C", "/srv/bbs");
    fs.add_directory(data_dir);
  }

  // A file of the data directory by its DOS name.
  NamedPath named(const std::string& name) const {
    return files.name(DosPath("C:\\WILDCAT\\QUIBOL\\" + name));
  }
  InputFile input(const std::string& name) { return files.open_input(named(name)); }

  MemoryFileSystem fs;
  FakeProcesses processes;
  TextFiles files;
};

// ---- whole-line rule

struct LineCase {
  const char* what;
  std::string contents;
  std::vector<Text> lines;
};

class LineRule : public FilesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineRule, ReadsEveryLineThenEnds) {
  fs.add_file(data_dir + "T.TXT", GetParam().contents);
  InputFile file = input("T.TXT");
  std::vector<Text> lines;
  while (!file.at_end())
    lines.push_back(file.read_line());
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(kind_raised([&] { file.read_line(); }), ErrorKind::input_past_end);
  EXPECT_TRUE(file.at_end());
}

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

struct Field {
  Text text;
  bool at_line_end = true;
};

struct FieldCase {
  const char* what;
  std::string contents;
  std::vector<Field> fields;
};

class FieldRule : public FilesTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldRule, ReadsEveryFieldThenEnds) {
  fs.add_file(data_dir + "T.TXT", GetParam().contents);
  InputFile file = input("T.TXT");
  const std::vector<Field>& expected = GetParam().fields;
  Text text;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FALSE(file.at_end()) << "field " << i;
    const FieldEnd end = file.read_field(text);
    EXPECT_EQ(text, expected[i].text) << "field " << i;
    EXPECT_EQ(end.at_line_end, expected[i].at_line_end) << "field " << i;
  }
  EXPECT_TRUE(file.at_end());
  EXPECT_EQ(kind_raised([&] { file.read_field(text); }), ErrorKind::input_past_end);
}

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

TEST_F(FilesTest, BlanksAloneAreNotTheEndButHoldNoField) {
  fs.add_file(data_dir + "T.TXT", "   ");
  InputFile file = input("T.TXT");
  EXPECT_FALSE(file.at_end());
  Text text;
  EXPECT_EQ(kind_raised([&] { file.read_field(text); }), ErrorKind::input_past_end);
}

TEST_F(FilesTest, PlainValueLinesReadTheSameByBothRules) {
  const std::string lines = "Ann Lee\r\n\r\n42\r\n-3.5\r\nlast";
  fs.add_file(data_dir + "A.TXT", lines);
  fs.add_file(data_dir + "B.TXT", lines);
  InputFile by_lines = input("A.TXT");
  InputFile by_fields = input("B.TXT");
  Text field;
  while (!by_lines.at_end()) {
    ASSERT_FALSE(by_fields.at_end());
    by_fields.read_field(field);
    EXPECT_EQ(field, by_lines.read_line());
  }
  EXPECT_TRUE(by_fields.at_end());
}

TEST_F(FilesTest, InputIsReadIn128ByteBlocks) {
  std::string contents;
  for (int i = 0; i < 30; ++i)
    contents += "line " + std::to_string(i) + "\r\n";
  ASSERT_GT(contents.size(), 2 * input_block_size);
  fs.add_file(data_dir + "T.TXT", contents);
  InputFile file = input("T.TXT");
  while (!file.at_end())
    file.read_line();

  const std::size_t blocks = (contents.size() + input_block_size - 1) / input_block_size;
  ASSERT_EQ(fs.reads().size(), blocks + 1);  // the last read finds the end
  for (const MemoryFileSystem::Read& read : fs.reads())
    EXPECT_EQ(read.asked, input_block_size);
  EXPECT_EQ(fs.reads()[0].got, input_block_size);
  EXPECT_EQ(fs.reads()[blocks - 1].got, contents.size() - (blocks - 1) * input_block_size);
  // At the end nothing more is asked of the disk.
  file.at_end();
  EXPECT_EQ(fs.reads().size(), blocks + 1);
}

TEST_F(FilesTest, BytesAfterAByte26AreNeverRead) {
  fs.add_file(data_dir + "T.TXT", "Ann\r\n\x1A" + std::string(500, 'x'));
  InputFile file = input("T.TXT");
  EXPECT_EQ(file.read_line(), "Ann");
  EXPECT_TRUE(file.at_end());
  Text text;
  EXPECT_EQ(kind_raised([&] { file.read_field(text); }), ErrorKind::input_past_end);
  EXPECT_EQ(fs.reads().size(), 1u);
}

TEST_F(FilesTest, ALineOverTheTextLimitIsTooLong) {
  fs.add_file(data_dir + "T.TXT", std::string(max_text_length + 1, 'x'));
  InputFile file = input("T.TXT");
  EXPECT_EQ(kind_raised([&] { file.read_line(); }), ErrorKind::text_too_long);
}

// ---- writing

TEST_F(FilesTest, EveryWriteIsOneSystemWrite) {
  OutputFile file = files.create_output(named("OUT.TXT"));
  file.write_text("Ann, \"Lee\"  ");
  file.write_line_end();
  file.write_text(std::string(300, 'x'));
  file.write_line_end();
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
  file.close();
  EXPECT_EQ(fs.contents(data_dir + "OUT.TXT"),
            "Ann, \"Lee\"  \r\n" + std::string(300, 'x') + "\r\n");
}

TEST_F(FilesTest, OutputEmptiesTheFileAtOnce) {
  fs.add_file(data_dir + "OLD.TXT", "old contents\r\n");
  OutputFile file = files.create_output(named("OLD.TXT"));
  EXPECT_EQ(fs.contents(data_dir + "OLD.TXT"), "");
  file.close();
  EXPECT_EQ(fs.contents(data_dir + "OLD.TXT"), "");
}

TEST_F(FilesTest, AShortWriteIsDiskFullAndKeepsWhatWasWritten) {
  OutputFile file = files.create_output(named("OUT.TXT"));
  file.write_text("Ann");
  fs.set_capacity(fs.used_bytes() + 1);
  EXPECT_EQ(kind_raised([&] { file.write_line_end(); }), ErrorKind::disk_full);
  EXPECT_EQ(fs.contents(data_dir + "OUT.TXT"), "Ann\r");
}

struct ExtendCase {
  const char* what;
  std::optional<std::string> existing;
  std::string written;
  std::string result;
};

class Extend : public FilesTest, public ::testing::WithParamInterface<ExtendCase> {};

// As an append in place writes: over the first byte 26 of the last 256
// bytes, and nothing cut off.
TEST_P(Extend, WritesOverTheFirstByte26OfTheLast256Bytes) {
  const ExtendCase& c = GetParam();
  if (c.existing)
    fs.add_file(data_dir + "LOG.TXT", *c.existing);
  Replacement file = files.extend(named("LOG.TXT"));
  file.write_text(c.written);
  file.commit();
  EXPECT_EQ(fs.contents(data_dir + "LOG.TXT"), c.result);
}

const std::string filler(300, 'f');

INSTANTIATE_TEST_SUITE_P(
    Files, Extend,
    ::testing::Values(ExtendCase{"MissingFileIsCreated", std::nullopt, "Ann\r\n", "Ann\r\n"},
                      ExtendCase{"AtTheEnd", "Ann\r\n", "Bob\r\n", "Ann\r\nBob\r\n"},
                      ExtendCase{"OverAFinalByte26", "Ann\r\n\x1A", "Bob\r\n", "Ann\r\nBob\r\n"},
                      ExtendCase{"OverByte26NothingCut",
                                 "Ann\r\n\x1A"
                                 "0123456789",
                                 "Bob\r\n",
                                 "Ann\r\nBob\r\n"
                                 "456789"},
                      ExtendCase{"FirstByte26Wins",
                                 "A\x1A"
                                 "B\x1A",
                                 "C", "ACB\x1A"},
                      ExtendCase{"Byte26BeforeTheLast256IsLeft", "\x1A" + filler, "X",
                                 "\x1A" + filler + "X"},
                      ExtendCase{"Byte26Just256BeforeTheEnd", "ab\x1A" + std::string(255, 'f'), "X",
                                 "abX" + std::string(255, 'f')}),
    case_table::test_name);

// ---- open refusals

// How a file may be opened.
enum class Open { input, output, extend, replace };

void open_as(TextFiles& files, const std::string& name, Open how) {
  const NamedPath path = files.name(DosPath(name));
  switch (how) {
    case Open::input:
      files.open_input(path);
      return;
    case Open::output:
      files.create_output(path);
      return;
    case Open::extend:
      files.extend(path);
      return;
    case Open::replace:
      files.replace(path);
      return;
  }
}

TEST_F(FilesTest, OpenRefusesBadNamesAndWhatIsNoFile) {
  fs.add_file(data_dir + "A.TXT", "a\r\n");
  struct Refusal {
    std::string name;
    Open how;
    ErrorKind kind;
  };
  const std::string data = "C:\\WILDCAT\\QUIBOL\\";
  const std::vector<Refusal> refusals = {
      {"", Open::input, ErrorKind::bad_file_name},
      {data + "*.TXT", Open::output, ErrorKind::bad_file_name},
      {data + "A?.TXT", Open::extend, ErrorKind::bad_file_name},
      {data + "MISSING.TXT", Open::input, ErrorKind::file_not_found},
      {"C:\\WILDCAT\\NODIR\\A.TXT", Open::input, ErrorKind::path_not_found},
      {"C:\\WILDCAT\\NODIR\\A.TXT", Open::output, ErrorKind::path_not_found},
      {data + "A.TXT\\B.TXT", Open::input, ErrorKind::path_not_found},
      {"C:\\WILDCAT\\QUIBOL", Open::input, ErrorKind::access_denied},
      {"C:\\WILDCAT\\QUIBOL", Open::output, ErrorKind::access_denied},
      {"C:\\WILDCAT\\QUIBOL", Open::extend, ErrorKind::access_denied},
      {"C:\\WILDCAT\\QUIBOL", Open::replace, ErrorKind::access_denied},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(kind_raised([&] { open_as(files, r.name, r.how); }), r.kind) << r.name;
  }
  EXPECT_EQ(fs.paths().size(), 6u) << "nothing was created";
}

TEST_F(FilesTest, AReadOnlyFileIsRefusedForWriting) {
  fs.add_file(data_dir + "RO.TXT", "kept\r\n");
  fs.set_read_only(data_dir + "RO.TXT");
  for (const Open how : {Open::output, Open::extend, Open::replace}) {
    EXPECT_EQ(kind_raised([&] { open_as(files, "C:\\WILDCAT\\QUIBOL\\RO.TXT", how); }),
              ErrorKind::access_denied);
  }
  EXPECT_EQ(fs.contents(data_dir + "RO.TXT"), "kept\r\n");
  EXPECT_EQ(input("RO.TXT").read_line(), "kept");
}

TEST_F(FilesTest, NamesAreUpperCasedAndFoundWithoutRegardToCase) {
  fs.add_file(data_dir + "17.dat", "Ann\r\n");
  EXPECT_EQ(files.open_input(files.name(DosPath("c:\\wildcat\\quibol\\17.dat"))).read_line(),
            "Ann");
  files.create_output(files.name(DosPath("c:\\wildcat\\quibol\\new.dat")));
  EXPECT_TRUE(fs.exists(data_dir + "NEW.DAT"));
  // Only a to z change; other bytes are kept, and a new name is spelt in
  // UTF-8 (0x84 is a umlaut).
  files.create_output(files.name(DosPath("quibol\\\x84x.dat")));
  EXPECT_TRUE(fs.exists(data_dir + "\xC3\xA4X.DAT"));
}

// DOS takes the first 255 bytes of a name, which would name another file.
TEST_F(FilesTest, NamesLongerThan255BytesAreRefused) {
  const std::vector<std::string> before = fs.paths();
  EXPECT_EQ(kind_raised([&] { files.name(DosPath(std::string(256, 'a'))); }),
            ErrorKind::path_not_found);
  EXPECT_EQ(kind_raised([&] { files.make_directory(DosPath(std::string(256, 'a'))); }),
            ErrorKind::path_not_found);
  files.create_output(files.name(DosPath(std::string(255, 'a'))));
  EXPECT_TRUE(fs.exists("/srv/bbs/WILDCAT/" + std::string(max_name_length, 'A')));
  EXPECT_EQ(fs.paths().size(), before.size() + 1);
}

// ---- deleting by pattern

class DeleteFiles : public FilesTest {
 protected:
  DeleteFiles() {
    fs.add_file(data_dir + "17.DAT");
    fs.add_file(data_dir + "18.dat");
    fs.add_file(data_dir + "NOTES.TXT");
    fs.add_file(data_dir + "README");
    fs.add_file(data_dir + ".HIDDEN.DAT");
    fs.add_directory(data_dir + "SUB.DAT");
  }

  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const std::string& path : fs.paths()) {
      if (path.rfind(data_dir, 0) == 0)
        names.push_back(path.substr(data_dir.size()));
    }
    return names;
  }
};

TEST_F(DeleteFiles, DeletesOrdinaryFilesThatMatch) {
  files.delete_files(DosPath("C:\\WILDCAT\\QUIBOL\\*.DAT"));
  EXPECT_EQ(left(), (std::vector<std::string>{".HIDDEN.DAT", "NOTES.TXT", "README", "SUB.DAT"}));
}

TEST_F(DeleteFiles, PatternsAreMatchedWithoutRegardToCase) {
  files.delete_files(DosPath("quibol\\1?.Dat"));
  EXPECT_EQ(fs.removed(), (std::vector<std::string>{data_dir + "17.DAT", data_dir + "18.dat"}));
}

TEST_F(DeleteFiles, ATrailingBackslashMeansEveryFileOfTheDirectory) {
  files.delete_files(DosPath("C:\\WILDCAT\\QUIBOL\\"));
  EXPECT_EQ(left(), (std::vector<std::string>{".HIDDEN.DAT", "SUB.DAT"}));
}

TEST_F(DeleteFiles, ATrailingColonMeansEveryFileOfTheDrive) {
  processes.set_variable("QUIBOL_DRIVE_D", data_dir);
  files.delete_files(DosPath("d:"));
  EXPECT_EQ(left(), (std::vector<std::string>{".HIDDEN.DAT", "SUB.DAT"}));
}

TEST_F(DeleteFiles, NoMatchIsFileNotFound) {
  EXPECT_EQ(kind_raised([&] { files.delete_files(DosPath("C:\\WILDCAT\\QUIBOL\\*.BAK")); }),
            ErrorKind::file_not_found);
  EXPECT_EQ(kind_raised([&] { files.delete_files(DosPath("C:\\WILDCAT\\QUIBOL\\.HIDDEN.DAT")); }),
            ErrorKind::file_not_found);
  EXPECT_EQ(kind_raised([&] { files.delete_files(DosPath("C:\\WILDCAT\\QUIBOL\\SUB.DAT")); }),
            ErrorKind::file_not_found);
  EXPECT_TRUE(fs.removed().empty());
}

TEST_F(DeleteFiles, AnEmptyPatternIsIllegal) {
  EXPECT_EQ(kind_raised([&] { files.delete_files(DosPath("")); }), ErrorKind::illegal_argument);
}

TEST_F(DeleteFiles, AReadOnlyFileStopsTheDeleteAndEarlierOnesStayDeleted) {
  fs.set_read_only(data_dir + "18.dat");
  EXPECT_EQ(kind_raised([&] { files.delete_files(DosPath("C:\\WILDCAT\\QUIBOL\\*.*")); }),
            ErrorKind::access_denied);
  EXPECT_EQ(fs.removed(), std::vector<std::string>{data_dir + "17.DAT"});
  EXPECT_TRUE(fs.exists(data_dir + "18.dat"));
  EXPECT_TRUE(fs.exists(data_dir + "NOTES.TXT"));
}

// ---- making directories

TEST_F(FilesTest, MakeDirectoryCreatesOneDirectory) {
  files.make_directory(DosPath("c:\\wildcat\\new"));
  EXPECT_EQ(fs.made_directories(), std::vector<std::string>{"/srv/bbs/WILDCAT/NEW"});
  EXPECT_EQ(type_of(fs, "/srv/bbs/WILDCAT/NEW"), EntryType::directory);
}

TEST_F(FilesTest, MakeDirectoryRefusals) {
  fs.add_file("/srv/bbs/WILDCAT/FILE");
  struct Refusal {
    std::string path;
    ErrorKind kind;
  };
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
    EXPECT_EQ(kind_raised([&] { files.make_directory(DosPath(r.path)); }), r.kind) << r.path;
  }
  EXPECT_TRUE(fs.made_directories().empty());
}

// ---- rewriting by replacement

class Replace : public FilesTest {
 protected:
  Replace() {
    fs.add_file(record, "old\r\n");
    fs.set_permissions(record, 0640);
  }

  bool temp_left() const {
    const std::vector<std::string> all = fs.paths();
    return std::any_of(all.begin(), all.end(),
                       [](const std::string& path) { return path.find("~QUIBOL") != path.npos; });
  }

  const std::string record = data_dir + "17.DAT";
};

TEST_F(Replace, CommitsKeepingThePermissions) {
  Replacement file = files.replace(named("17.DAT"));
  file.write_text("new");
  file.write_line_end();
  // The record stays whole until the new one is complete.
  EXPECT_EQ(fs.contents(record), "old\r\n");
  ASSERT_EQ(fs.writes().size(), 2u);
  const std::string temp = fs.writes()[0].path;
  EXPECT_EQ(fs.writes()[1].path, temp);
  EXPECT_EQ(fs.contents(temp), "new\r\n") << "written straight through";

  file.commit();
  EXPECT_EQ(fs.contents(record), "new\r\n");
  EXPECT_EQ(fs.permissions(record), 0640u);
  ASSERT_EQ(fs.renamed().size(), 1u);
  EXPECT_EQ(fs.renamed()[0].from, temp);
  EXPECT_EQ(fs.renamed()[0].to, record);
  // Beside the record, under a name the index rebuild never takes for a player.
  EXPECT_EQ(temp.rfind(data_dir, 0), 0u);
  const char first = temp[data_dir.size()];
  EXPECT_FALSE(first >= '0' && first <= '9') << temp;
  EXPECT_FALSE(temp_left());
}

TEST_F(Replace, CreatesAMissingRecordAtTheCommit) {
  Replacement file = files.replace(named("NEW.DAT"));
  file.write_text("x");
  EXPECT_FALSE(fs.exists(data_dir + "NEW.DAT"));
  file.commit();
  EXPECT_EQ(fs.contents(data_dir + "NEW.DAT"), "x");
  EXPECT_FALSE(temp_left());
}

TEST_F(Replace, OneNotCommittedLeavesTheRecordAndRemovesItsTemporaryFile) {
  {
    Replacement file = files.replace(named("17.DAT"));
    file.write_text("half");
  }
  EXPECT_EQ(fs.contents(record), "old\r\n");
  EXPECT_FALSE(temp_left());
  EXPECT_TRUE(fs.renamed().empty());
}

TEST_F(Replace, AReadOnlyRecordIsRefusedBeforeAnythingIsCreated) {
  fs.set_read_only(record);
  const std::vector<std::string> before = fs.paths();
  EXPECT_EQ(kind_raised([&] { files.replace(named("17.DAT")); }), ErrorKind::access_denied);
  EXPECT_EQ(fs.paths(), before);
  EXPECT_EQ(fs.contents(record), "old\r\n");
}

TEST_F(Replace, AMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(kind_raised([&] { files.replace(files.name(DosPath("C:\\WILDCAT\\NODIR\\17.DAT"))); }),
            ErrorKind::path_not_found);
}

// A file already there under the name a replacement picks, whatever it
// is, is never written through: the replacement is refused instead.
TEST_F(Replace, ANameTakenAheadIsNeverWrittenThrough) {
  std::string temp;
  {
    MemoryFileSystem probe = fs.copy();
    TextFiles probe_files(probe, DosPaths(probe, processes));
    Replacement file =
        probe_files.replace(probe_files.name(DosPath("C:\\WILDCAT\\QUIBOL\\17.DAT")));
    file.write_text("x");
    temp = probe.writes().back().path;
  }
  fs.add_file(temp, "planted\r\n");
  EXPECT_EQ(kind_raised([&] { files.replace(named("17.DAT")); }), ErrorKind::access_denied);
  EXPECT_EQ(fs.contents(temp), "planted\r\n");
  EXPECT_EQ(fs.contents(record), "old\r\n");
}

TEST_F(Replace, AFailedCommitRemovesTheTemporaryFileAndRaises) {
  Replacement file = files.replace(named("17.DAT"));
  file.write_text("new\r\n");
  // Something else takes the record's name meanwhile.
  fs.remove_file(record);
  fs.add_directory(record);
  EXPECT_EQ(kind_raised([&] { file.commit(); }), ErrorKind::access_denied);
  EXPECT_FALSE(temp_left());
}

TEST_F(Replace, EachHasItsOwnTemporaryFile) {
  fs.add_file(data_dir + "18.DAT", "old 18\r\n");
  Replacement first = files.replace(named("17.DAT"));
  Replacement second = files.replace(named("18.DAT"));
  first.write_text("new 17");
  second.write_text("new 18");
  second.commit();
  first.commit();
  EXPECT_EQ(fs.contents(record), "new 17");
  EXPECT_EQ(fs.contents(data_dir + "18.DAT"), "new 18");
  ASSERT_EQ(fs.renamed().size(), 2u);
  EXPECT_NE(fs.renamed()[0].from, fs.renamed()[1].from);
}

}  // namespace
}  // namespace quibol
