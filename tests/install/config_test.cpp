// QUIBOL.CFG read and written through the host's files in a temporary home
// directory.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "config/config.h"
#include "host/file_system.h"
#include "install/install_expect.h"
#include "install/install_home.h"
#include "support/case_table.h"
#include "support/fake_processes.h"
#include "support/raised.h"
#include "textio/text_files.h"

namespace quibol {
namespace {

using case_table::PrintTo;

using install_expect::default_config;
using quibol::config_file;
using Values = std::array<std::string, 6>;

Values values_of(const Config& config) {
  return {config.data_directory, config.bank_limit, config.bank_flag,
          config.bulk_flag,      config.bulk_time,  config.period};
}

Config config_of(const Values& values) {
  return {values[0], values[1], values[2], values[3], values[4], values[5]};
}

class ConfigFile : public InstallHome {
 protected:
  std::unique_ptr<FileSystem> host = make_host_file_system();
  FakeProcesses processes{*host};
  TextFiles files{*host, DosPaths(*host, processes)};
};

TEST_F(ConfigFile, WritesTheSeventeenLinesByteForByte) {
  write_config(files, config_of({"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "W"}));
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"), default_config());
}

TEST_F(ConfigFile, WritingEmptiesALongerFile) {
  write_file(home() / "QUIBOL.CFG", default_config() + default_config());
  write_config(files, config_of({"D:\\BBSQUIBOL\\", "0", "N", "N", "", "N"}));
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"),
            config_file({"D:\\BBSQUIBOL\\", "0", "N", "N", "", "N"}));
}

TEST_F(ConfigFile, ValuesWithCommasQuotesAndBlanksComeBackWhole) {
  const Values values = {"  C:\\A,B\\", " 45", "\"Y\"", "Y, N", "30  ", "W"};
  write_config(files, config_of(values));
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"), config_file(values));
  EXPECT_EQ(values_of(read_config(files, 6)), values);
}

struct ReadCase {
  const char* what;
  std::string file;
  int line_count;
  std::optional<Values> values;  // empty: the read fails past the end
};

class ReadingConfig : public ConfigFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingConfig, TakesTheFirstLinesWhole) {
  const ReadCase& c = GetParam();
  write_file(home() / "QUIBOL.CFG", c.file);
  if (c.values) {
    EXPECT_EQ(values_of(read_config(files, c.line_count)), *c.values);
  } else {
    EXPECT_EQ(kind_raised([&] { read_config(files, c.line_count); }), ErrorKind::input_past_end);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ReadingConfig,
    ::testing::Values(
        ReadCase{"ThreeOfTheWizardsFile", default_config(), 3,
                 Values{"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "", "", ""}},
        ReadCase{"SixOfTheWizardsFile", default_config(), 6,
                 Values{"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "W"}},
        ReadCase{"SixLinesAndNothingElse", "D:\\Q\\\r\n0\r\nN\r\nN\r\n\r\nN\r\n", 6,
                 Values{"D:\\Q\\", "0", "N", "N", "", "N"}},
        ReadCase{"ThreeLinesForThree", "C:\\Q\\\r\n45\r\nY\r\n", 3,
                 Values{"C:\\Q\\", "45", "Y", "", "", ""}},
        ReadCase{"LeadingBlanksAndCommasKept", "  C:\\A,B\\\r\n 30, 40\r\n\"Y\",N\r\n", 3,
                 Values{"  C:\\A,B\\", " 30, 40", "\"Y\",N", "", "", ""}},
        ReadCase{"FiveLinesForSix", "C:\\Q\\\r\n30\r\nY\r\nY\r\n30\r\n", 6, std::nullopt},
        ReadCase{"TwoLinesForThree", "C:\\Q\\\r\n30\r\n", 3, std::nullopt},
        ReadCase{"EmptyFile", "", 3, std::nullopt}),
    case_table::test_name);

TEST_F(ConfigFile, MissingFileFailsOnOpening) {
  EXPECT_EQ(kind_raised([&] { read_config(files, 6); }), ErrorKind::file_not_found);
}

}  // namespace
}  // namespace quibol
