// The bulletin writer over a file system in memory: every line of both
// bulletins, as the BBS will show them.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ops/bulletin.h"
#include "support/bulletin_expect.h"
#include "support/case_table.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/text_files.h"

namespace quibol {
namespace {

using case_table::PrintTo;

constexpr const char* bulletin_host_path = "/BBS/QUIBOL.BUL";

struct BulletinFile : ::testing::Test {
  MemoryFileSystem fs;
  FakeProcesses processes{fs};
  TextFiles files{fs, DosPaths(fs, processes)};

  BulletinFile() { fs.add_directory("/BBS"); }

  // Opens QUIBOL.BUL for output, lets `write` fill it and returns what the
  // file holds once closed.
  template <typename Write>
  std::string written(Write write) {
    OutputFile file = files.create_output(files.name(DosPath("\\BBS\\QUIBOL.BUL")));
    write(file);
    file.close();
    return fs.contents(bulletin_host_path);
  }
};

const Statistics some_statistics = {"12", "6.5", "3", "9", "2", "0", "3", "0", "1", "0"};

struct WinnerCase {
  const char* what;
  std::string period;
  std::string bulk_time = "30";
  Statistics statistics = some_statistics;
  std::string score = "6";
  std::string older = {};  // what QUIBOL.BUL held before
};

struct WinnerBulletinTest : BulletinFile, ::testing::WithParamInterface<WinnerCase> {};

TEST_P(WinnerBulletinTest, WritesEveryLineExactly) {
  const WinnerCase& c = GetParam();
  if (!c.older.empty())
    fs.add_file(bulletin_host_path, c.older);
  const WinnerBulletin bulletin{c.period,    "03-07-1996", c.bulk_time,
                                "Ann Smith", c.score,      c.statistics};

  const std::string bytes =
      written([&](TextWriter& file) { write_winner_bulletin(file, bulletin); });

  EXPECT_EQ(bytes, expected_winner_bulletin(c.period, "03-07-1996", c.bulk_time, "Ann Smith",
                                            c.score, c.statistics));
  const bool headed = c.period == "W" || c.period == "M";
  EXPECT_EQ(split_crlf(bytes).size(), headed ? 22u : 21u);
  EXPECT_EQ(bytes.find("@CLS@") != std::string::npos, headed);
}

Statistics with(Statistics statistics, std::size_t n, const std::string& value) {
  statistics[n] = value;
  return statistics;
}

INSTANTIATE_TEST_SUITE_P(
    Bulletin, WinnerBulletinTest,
    ::testing::Values(WinnerCase{"weekly", "W"}, WinnerCase{"monthly", "M"},
                      WinnerCase{"no_period", "N"}, WinnerCase{"lower_case_w", "w"},
                      WinnerCase{"empty_bulk_time", "W", ""},
                      WinnerCase{"fractional_dollars_won", "W", "30",
                                 with(some_statistics, 2, "2.5")},
                      WinnerCase{"empty_statistic", "M", "30", with(some_statistics, 9, "")},
                      WinnerCase{"single_digit_score", "W", "30", some_statistics, "7"},
                      WinnerCase{"four_digit_score", "W", "30", some_statistics, "1234"},
                      WinnerCase{"older_bulletin_replaced", "W", "30", some_statistics, "6",
                                 std::string(10000, '#') + "\r\n"}),
    case_table::test_name);

// Counting only what the caller sees (the @-codes take no room), the values
// of the match and play lines stand in column 50, the dollar values in 48.
TEST_F(BulletinFile, WinnerValuesLineUp) {
  PeriodStatistics statistics;
  statistics.fill("V");
  const WinnerBulletin bulletin{"N", "", "", "", "", statistics};
  const std::vector<std::string> lines =
      split_crlf(written([&](TextWriter& file) { write_winner_bulletin(file, bulletin); }));
  ASSERT_EQ(lines.size(), 21u);
  const auto shown = [](std::string line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '@' && i + 3 < line.size() && line[i + 3] == '@') {
        i += 3;
        continue;
      }
      out += line[i];
    }
    return out;
  };
  // Without a header the bulletin's line n is lines[n - 2].
  for (int line : {7, 8, 9, 10, 11, 12, 14, 15}) {
    EXPECT_EQ(shown(lines[line - 2]).find('V'), 49u) << "line " << line;
  }
  for (int line : {17, 18}) {
    EXPECT_EQ(shown(lines[line - 2]).find('V'), 47u) << "line " << line;
  }
}

struct NoWinnerBulletinTest : BulletinFile, ::testing::WithParamInterface<std::string> {};

TEST_P(NoWinnerBulletinTest, WritesTheBannerAndTheRules) {
  const std::string bulk_time = GetParam();
  fs.add_file(bulletin_host_path, std::string(10000, '#') + "\r\n");

  const std::string bytes =
      written([&](TextWriter& file) { write_no_winner_bulletin(file, bulk_time); });

  expect_no_winner_bulletin(bytes, bulk_time);
  EXPECT_EQ(bytes.compare(bytes.size() - 9, 9, "@PAUSE@\r\n"), 0);
}

INSTANTIATE_TEST_SUITE_P(Bulletin, NoWinnerBulletinTest, ::testing::Values("30", "", "0"));

}  // namespace
}  // namespace quibol
