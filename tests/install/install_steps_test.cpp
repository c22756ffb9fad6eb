// The installation wizard in-process, over the console's test doubles and the
// host's files in a temporary home directory: what the last questions leave
// on the screen before the files are written, the pauses, and every way
// writing the files can fail.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/install.h"
#include "host/file_system.h"
#include "install/install_expect.h"
#include "install/install_home.h"
#include "shell/shell.h"
#include "support/case_table.h"
#include "support/fake_console.h"
#include "support/fault_host.h"
#include "textio/text_files.h"

namespace quibol {
namespace {

using case_table::PrintTo;

namespace fs = std::filesystem;
using namespace install_expect;

// The host's files with drive C: on a test tree. The directory creation
// comes right after the last question, so the screen it finds is the one
// the questions left.
class WizardHost : public FaultHost {
 public:
  WizardHost(FileSystem& base, std::string drive_c, const Console& console)
      : FaultHost(base), drive_c_(std::move(drive_c)), console_(console) {}

  std::optional<std::string> variable(const std::string& name) override {
    if (name == "QUIBOL_DRIVE_C")
      return drive_c_;
    return FaultHost::variable(name);
  }

  void make_directory(const std::string& path) override {
    screen_at_directory = console_.screen();
    FaultHost::make_directory(path);
  }

  std::optional<Screen> screen_at_directory;

 private:
  std::string drive_c_;
  const Console& console_;
};

// One run of /N with the keys on a pipe.
struct Wizard {
  Wizard(const std::string& keys, const fs::path& drive_c)
      : fake(keys),
        host(make_host_file_system()),
        fs(*host, drive_c.string(), fake.console),
        files(fs, DosPaths(fs, fs)),
        program{fake.console, files, fs, fs, fake.clock} {}

  int run() { return run_quibol(program, {"/N"}, {{"/N", run_install}}); }
  const Screen& final_screen() const { return fake.output.last_screen; }

  FakeConsole fake;
  std::unique_ptr<FileSystem> host;
  WizardHost fs;
  TextFiles files;
  Services program;
};

std::vector<Span> operator+(std::vector<Span> first, const std::vector<Span>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The spans are the whole screen, each in its colour on black.
void expect_screen(const Screen& screen, const std::vector<Span>& spans) {
  const std::array<std::string, 25> rows = rows_of(spans);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(trimmed_row(screen, row), rows[row - 1]) << "row " << row;
  }
  for (const Span& span : spans) {
    for (std::size_t i = 0; i < span.text.size(); ++i) {
      const int column = span.column + static_cast<int>(i);
      EXPECT_EQ(screen.cell(span.row, column).attr, span.foreground)
          << "row " << span.row << ", column " << column << " of \"" << span.text << "\"";
    }
  }
}

using WizardInProcess = InstallHome;

class PeriodLetter : public WizardInProcess,
                     public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(PeriodLetter, StandsRightAfterTheQuestionInWhite) {
  const auto& [key, letter] = GetParam();
  Wizard wizard("Y\r\rY\r" + key, drive_c());
  EXPECT_EQ(wizard.run(), 0);
  ASSERT_TRUE(wizard.fs.screen_at_directory);
  const Screen& screen = *wizard.fs.screen_at_directory;
  expect_screen(screen, features_screen() + winner_time_line() + period_line() +
                            std::vector<Span>{{17, 51, letter, 15}});
  EXPECT_EQ(screen.cursor_row(), 18);
  EXPECT_EQ(screen.cursor_column(), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, PeriodLetter,
                         ::testing::Values(std::pair<std::string, std::string>{"w", "W"},
                                           std::pair<std::string, std::string>{"M", "M"},
                                           // Keys that answer nothing leave no mark.
                                           std::pair<std::string, std::string>{
                                               "\r\x1bOPx9 \x1b[By\x1b[Aw", "W"},
                                           std::pair<std::string, std::string>{"N\x1bOP\rm", "M"}));

TEST_F(WizardInProcess, NoAtTheFeatureQuestionLeavesTheScreenAsItWas) {
  Wizard wizard("Y\r\rN", drive_c());
  EXPECT_EQ(wizard.run(), 0);
  ASSERT_TRUE(wizard.fs.screen_at_directory);
  const Screen& screen = *wizard.fs.screen_at_directory;
  expect_screen(screen, features_screen());
  EXPECT_EQ(screen.cursor_row(), 16);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(WizardInProcess, TypedAnswersStayOnTheirRows) {
  Wizard wizard("Y\r45\rY60\rW", drive_c());
  EXPECT_EQ(wizard.run(), 0);
  ASSERT_TRUE(wizard.fs.screen_at_directory);
  expect_screen(*wizard.fs.screen_at_directory,
                features_screen() + winner_time_line() + std::vector<Span>{{16, 53, "60", 15}} +
                    period_line() + std::vector<Span>{{17, 51, "W", 15}});
}

TEST_F(WizardInProcess, PausesTwoSecondsBeforeTheFirstQuestionAndNowhereElse) {
  Wizard wizard("Y\r\rY\rW", drive_c());
  EXPECT_EQ(wizard.run(), 0);
  // 2 seconds are 36 timer ticks.
  EXPECT_EQ(wizard.fake.clock.total_waited(), 36u);
  EXPECT_EQ(wizard.fake.output.bells, 0);
}

TEST_F(WizardInProcess, RefusalBeepsOnceAfterThePause) {
  Wizard wizard("N", drive_c());
  EXPECT_EQ(wizard.run(), 0);
  EXPECT_EQ(wizard.fake.output.bells, 1);
  // The pause, then the beep's 8 ticks.
  EXPECT_EQ(wizard.fake.clock.total_waited(), 36u + 8u);
  expect_screen(wizard.final_screen(), refusal_screen());
  EXPECT_EQ(wizard.final_screen().cursor_row(), 11);
  EXPECT_FALSE(wizard.fs.screen_at_directory) << "nothing is created after a refusal";
  EXPECT_EQ(wizard.fs.count(FaultOp::open), 0);
}

// The n-th call of `op` on a path holding `path_part` fails; with `lasting`
// every later one too.
Fault failing(FaultOp op, const std::string& path_part = {}, int nth = 1, bool lasting = false) {
  return Fault(op, nth, path_part, lasting);
}

// The start of the name of every temporary file the wizard writes.
const std::string config_temporary = "~QUIBOL-";

struct WriteCase {
  const char* what;
  std::optional<Fault> fault;
  bool data_directory_exists;
  std::string message;  // empty: the run ends with "Done!"
  int config_opens;
  int winner_opens;
};

class WritingFails : public WizardInProcess, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritingFails, EndsAtTheFirstFailureNamingTheFile) {
  const WriteCase& c = GetParam();
  if (c.data_directory_exists)
    fs::create_directories(data_directory());
  Wizard wizard("Y\r\rY\rW", drive_c());
  if (c.fault)
    wizard.fs.add_fault(*c.fault);

  EXPECT_EQ(wizard.run(), c.message.empty() ? 0 : 1);
  EXPECT_EQ(wizard.program.report.empty(), c.message.empty()) << wizard.program.report.text();
  if (c.message.empty()) {
    expect_screen(wizard.final_screen(), done_screen());
  } else {
    expect_screen(wizard.final_screen(), {{11, 1, c.message, 7}});
  }
  EXPECT_EQ(wizard.fs.count(FaultOp::make_directory), 1);
  // The configuration is written to its temporary file, then renamed.
  EXPECT_EQ(wizard.fs.count(FaultOp::open, config_temporary), c.config_opens)
      << wizard.fs.journal_text();
  EXPECT_EQ(wizard.fs.count(FaultOp::open, "WINNER.DAT"), c.winner_opens)
      << wizard.fs.journal_text();
  EXPECT_EQ(wizard.fs.open_files(), 0);
}

const std::string config_message = "*ERROR* Could not write QUIBOL.CFG!";
const std::string winner_message = "*ERROR* Could not write C:\\WILDCAT\\QUIBOL\\WINNER.DAT!";

INSTANTIATE_TEST_SUITE_P(
    Faults, WritingFails,
    ::testing::Values(
        WriteCase{"DirectoryAlreadyThere", std::nullopt, true, "", 1, 1},
        WriteCase{"DirectoryRefused", failing(FaultOp::make_directory), true, "", 1, 1},
        WriteCase{"ConfigNotOpened", failing(FaultOp::open, config_temporary), false,
                  config_message, 1, 0},
        WriteCase{"ConfigShortWrite", failing(FaultOp::write, config_temporary, 5), false,
                  config_message, 1, 0},
        WriteCase{"ConfigDiskStaysFull", failing(FaultOp::write, config_temporary, 1, true), false,
                  config_message, 1, 0},
        WriteCase{"WinnerNotOpened", failing(FaultOp::open, "WINNER.DAT"), false, winner_message, 1,
                  1},
        WriteCase{"WinnerDiskStaysFull", failing(FaultOp::write, "WINNER.DAT", 1, true), true,
                  winner_message, 1, 1},
        WriteCase{"NoDataDirectory", failing(FaultOp::make_directory), false, winner_message, 1,
                  1}),
    case_table::test_name);

TEST_F(WizardInProcess, AFailedConfigurationLeavesTheOldOneWhole) {
  const std::string old_config = "D:\\OLD\\QUIBOL\\\r\n45\r\nY\r\n";
  write_file(home() / "QUIBOL.CFG", old_config);
  Wizard wizard("Y\r\rY\rW", drive_c());
  // Writes 1 and 2 are line 1 and its line end.
  wizard.fs.add_fault(failing(FaultOp::write, config_temporary, 3, true));
  EXPECT_EQ(wizard.run(), 1);
  expect_screen(wizard.final_screen(), {{11, 1, config_message, 7}});
  EXPECT_EQ(read_file(home() / "QUIBOL.CFG"), old_config);
  for (const auto& entry : fs::directory_iterator(home()))
    EXPECT_NE(entry.path().filename().string().rfind(config_temporary, 0), 0u) << entry.path();
}

}  // namespace
}  // namespace quibol
