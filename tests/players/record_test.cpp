#include "players/record.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/file_names.h"
#include "players/record_tree.h"
#include "support/case_table.h"
#include "support/raised.h"
#include "textio/board_paths.h"

namespace quibol {
namespace {

using case_table::PrintTo;

TEST_F(RecordTest, ACurrentRecordRoundTripsByteForByte) {
  const std::string bytes = crlf_lines(current_record);
  store(bytes);
  const std::vector<Text> values = read_record(files, path);
  EXPECT_EQ(values, current_record);
  EXPECT_EQ(fs.open_files(), 0);

  rewrite(values);
  EXPECT_EQ(stored(), bytes);
  EXPECT_EQ(tree.names(), std::vector<std::string>{"17.DAT"});
}

TEST_F(RecordTest, ARewriteKeepsFifteenLinesAndDropsLeadingBlanks) {
  std::vector<std::string> lines = current_record;
  lines[field::banked_time] = " 42";
  lines.push_back("line 16");
  lines.push_back("line 17");
  store(crlf_lines(lines));

  rewrite(read_record(files, path));

  std::vector<std::string> expected = current_record;
  expected[field::banked_time] = "42";
  EXPECT_EQ(stored(), crlf_lines(expected));
}

TEST_F(RecordTest, MidwayComesBetweenTheSeventhAndEighthValue) {
  store(crlf_lines(current_record));
  int calls = 0;
  read_record(files, path, [&] { ++calls; });
  EXPECT_EQ(calls, 1);

  calls = 0;
  rewrite(current_record, [&] {
    ++calls;
    // Seven lines are written when the mark turns; the record itself is
    // untouched until the replacement is complete.
    EXPECT_EQ(stored(), crlf_lines(current_record));
  });
  EXPECT_EQ(calls, 1);
}

TEST_F(RecordTest, ARecordWithFewerLinesFailsAndIsClosed) {
  store(crlf_lines({"Name", "Alias", "10"}));
  EXPECT_EQ(kind_raised([&] { read_record(files, path); }), ErrorKind::input_past_end);
  EXPECT_EQ(fs.open_files(), 0);
}

struct LayoutCase {
  const char* what;
  std::vector<std::string> lines;
  bool final_line_end;
  bool more_follows;
};

class LegacyLayoutTest : public RecordTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LegacyLayoutTest, TellsWhetherMoreLinesFollowTheThirteenth) {
  const LayoutCase& layout = GetParam();
  std::string bytes = crlf_lines(layout.lines);
  if (!layout.final_line_end)
    bytes.resize(bytes.size() - 2);
  store(bytes);
  const RecordRead record = read_legacy_record(files, path);
  EXPECT_EQ(record.more_follows, layout.more_follows);
  ASSERT_EQ(record.values.size(), 13u);
  EXPECT_EQ(record.values.back(), layout.lines[12]);
  EXPECT_EQ(fs.open_files(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LegacyLayoutTest,
    ::testing::Values(LayoutCase{"legacy", first_lines(13), true, false},
                      LayoutCase{"legacy_without_last_line_end", first_lines(13), false, false},
                      LayoutCase{"bytes_banked_only", first_lines(14), true, true},
                      LayoutCase{"current", first_lines(15), true, true},
                      LayoutCase{"current_without_last_line_end", first_lines(15), false, true}),
    case_table::test_name);

// Records outside the format's limits: every value is its own line without
// its leading blanks, so nothing shifts into another line's place.
struct ShiftCase {
  const char* what;
  int line;  // 0-based
  std::string stored;
  std::string value;
};

class ShiftedRecordTest : public RecordTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftedRecordTest, ReadsEveryLineInItsPlace) {
  const ShiftCase& shift = GetParam();
  std::vector<std::string> lines = current_record;
  lines[shift.line] = shift.stored;
  store(crlf_lines(lines));
  std::vector<std::string> expected = current_record;
  expected[shift.line] = shift.value;

  int midway_calls = 0;
  EXPECT_EQ(read_record(files, path, [&] { ++midway_calls; }), expected);
  EXPECT_EQ(midway_calls, 1);

  const RecordRead legacy = read_legacy_record(files, path);
  EXPECT_EQ(legacy.values, first_lines(13, expected));
  EXPECT_TRUE(legacy.more_follows);

  rewrite(read_record(files, path));
  EXPECT_EQ(stored(), crlf_lines(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, ShiftedRecordTest,
    ::testing::Values(ShiftCase{"comma_in_name", field::name, "Smith, John", "Smith, John"},
                      ShiftCase{"comma_in_alias", field::alias, "JS,jr", "JS,jr"},
                      ShiftCase{"comma_after_blanks", field::name, "  Smith, John", "Smith, John"},
                      ShiftCase{"text_after_closing_quote", field::name, "\"Smith\" Jr",
                                "\"Smith\" Jr"},
                      ShiftCase{"quote_over_lines", field::name, "\"Smith", "\"Smith"},
                      ShiftCase{"comma_in_bytes_banked", field::bytes_banked, "1,024", "1,024"}),
    case_table::test_name);

// Byte 26 inside quotes is part of the field, but written back in a line of
// its own it would end the file there: such a record is read line by line,
// where byte 26 ends it, and so it is passed over and never rewritten.
TEST_F(RecordTest, AByteTwentySixInsideQuotesIsNeverWrittenBack) {
  std::vector<std::string> lines = current_record;
  lines[field::name] = "\"Smith\x1a Jr\"";
  const std::string bytes = crlf_lines(lines);
  store(bytes);
  EXPECT_EQ(kind_raised([&] { read_record(files, path); }), ErrorKind::input_past_end);
  EXPECT_EQ(stored(), bytes);
}

// A rewrite that fails anywhere leaves the record whole and no temporary
// file beside it.
struct RewriteFault {
  const char* what;
  Fault fault;
};

Fault nth_call(FaultOp op, int nth) {
  return Fault{op, nth, {}, false, std::nullopt};
}

class FailedRewriteTest : public RecordTest, public ::testing::WithParamInterface<RewriteFault> {};

TEST_P(FailedRewriteTest, LeavesTheRecordWholeAndNoTemporaryFile) {
  const std::string bytes = crlf_lines(first_lines(13));
  store(bytes);
  fs.add_fault(GetParam().fault);
  EXPECT_THROW(rewrite(current_record), Error);
  EXPECT_EQ(fs.failures(), 1) << fs.journal_text();
  EXPECT_EQ(fs.open_files(), 0);
  EXPECT_EQ(tree.names(), std::vector<std::string>{"17.DAT"});
  EXPECT_EQ(stored(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedRewriteTest,
                         ::testing::Values(RewriteFault{"open", nth_call(FaultOp::open, 1)},
                                           RewriteFault{"short_write", nth_call(FaultOp::write, 5)},
                                           RewriteFault{"sync", nth_call(FaultOp::sync, 1)},
                                           RewriteFault{"owner", nth_call(FaultOp::set_owner, 1)},
                                           RewriteFault{"rename", nth_call(FaultOp::rename, 1)}),
                         case_table::test_name);

TEST_F(RecordTest, AReadOnlyRecordIsAFailedWriteAndStaysAsItWas) {
  const std::string bytes = crlf_lines(first_lines(13));
  store(bytes);
  tree.make_read_only("17.DAT");
  EXPECT_EQ(kind_raised([&] { rewrite(current_record); }), ErrorKind::access_denied);
  EXPECT_EQ(stored(), bytes);
  EXPECT_EQ(tree.names(), std::vector<std::string>{"17.DAT"});
}

TEST_F(RecordTest, OnlyAPlainFileNameStemNamesARecord) {
  using namespace std::string_literals;
  struct IdCase {
    std::string id;
    bool names_a_record;
  };
  const std::vector<IdCase> cases = {
      {"17", true},
      {"12345678", true},
      {"9SUB", true},
      {"..X", true},
      {"CON", true},
      {std::string(255, '7'), true},
      {"", false},
      {".", false},
      {"..", false},
      {"..\\OUTSIDE", false},
      {"../OUTSIDE", false},
      {"C:17", false},
      {"A\\17", false},
      {"\\17", false},
      {"QUIBOL.IDX\0"s, false},
      {"17\t", false},
      {"1\x1a", false},
      {std::string(256, '7'), false},
  };
  for (const IdCase& id : cases) {
    SCOPED_TRACE(id.id);
    EXPECT_EQ(names_a_record(id.id), id.names_a_record);
    const BoardPaths board(files, DosPath("C:\\Q\\"));
    const std::string path = std::string("C:\\Q\\") + id.id + ".DAT";
    if (!id.names_a_record) {
      EXPECT_EQ(kind_raised([&] { board.record(id.id); }), ErrorKind::file_not_found)
          << "an id that names no record";
    } else if (path.size() > max_name_length) {
      EXPECT_EQ(kind_raised([&] { board.record(id.id); }), ErrorKind::path_not_found)
          << "a record's path too long for DOS";
    } else {
      EXPECT_EQ(board.record(id.id).dos.text(), path);
    }
  }
}

}  // namespace
}  // namespace quibol
