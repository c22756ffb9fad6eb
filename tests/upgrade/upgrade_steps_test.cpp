// The upgrade over the console model, with the built quibol-cmd as COMSPEC:
// the screen at each moment the program touches a file or starts the
// interpreter, and the record conversion over prepared indexes.
#include "ops/upgrade.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "host/file_system.h"
#include "host/process.h"
#include "players/player_index.h"
#include "run/services.h"
#include "shell/shell.h"
#include "support/case_table.h"
#include "support/fake_console.h"
#include "support/fault_host.h"
#include "textio/board_paths.h"
#include "textio/text_files.h"
#include "upgrade/installation.h"

namespace quibol {
namespace {

using case_table::PrintTo;

constexpr unsigned char light_cyan_on_black = 0x0B;
constexpr unsigned char yellow_on_black = 0x0E;
constexpr unsigned char white_on_black = 0x0F;

// The configuration's rewrite begins by opening it for writing, untouched,
// before its new lines go to a temporary file.
const std::string config_rewrite_starts = "modify QUIBOL.CFG";

struct Moment {
  std::string event;
  Screen screen;
};

std::string name_of(const std::string& host_path) {
  return host_path.substr(host_path.find_last_of('/') + 1);
}

// Keeps the console's screen at every open, rename, delete and command.
class ProbeFileSystem : public FaultHost {
 public:
  ProbeFileSystem(FileSystem& base, ProcessEnvironment& processes, const Console& console)
      : FaultHost(base, processes), console_(console) {}

  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override {
    static const std::map<OpenHow, std::string> hows = {{OpenHow::read, "read "},
                                                        {OpenHow::write, "write "},
                                                        {OpenHow::update, "update "},
                                                        {OpenHow::create_new, "create "},
                                                        {OpenHow::modify, "modify "}};
    note(hows.at(how) + name_of(path));
    return FaultHost::open(path, how);
  }
  void rename(const std::string& from, const std::string& to) override {
    note("rename " + name_of(to));
    FaultHost::rename(from, to);
  }
  void remove_file(const std::string& path) override {
    note("remove " + name_of(path));
    FaultHost::remove_file(path);
  }
  int run_program(const std::string& program, const std::vector<std::string>& args) override {
    note("run " + args.back().substr(0, args.back().find(' ')));
    return FaultHost::run_program(program, args);
  }

  // The screen at the first moment of the event.
  const Screen& at(const std::string& event) const {
    for (const Moment& moment : moments) {
      if (moment.event == event)
        return moment.screen;
    }
    ADD_FAILURE() << "no moment " << event;
    return moments.front().screen;
  }

  std::vector<Moment> moments;

 private:
  void note(const std::string& event) { moments.push_back({event, console_.screen()}); }
  const Console& console_;
};

void expect_text(const Screen& screen, int row, int column, const std::string& text,
                 unsigned char attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Cell& cell = screen.cell(row, column + static_cast<int>(i));
    SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column + i));
    EXPECT_EQ(cell.ch, static_cast<unsigned char>(text[i]));
    EXPECT_EQ(cell.attr, attr);
  }
}

void expect_rows(const Screen& screen, const std::map<int, std::string>& rows) {
  for (int row = 1; row <= screen_rows; ++row) {
    const auto expected = rows.find(row);
    EXPECT_EQ(trimmed_row(screen, row), expected == rows.end() ? "" : expected->second)
        << "row " << row;
  }
}

// Runs in the Wildcat home directory of a fresh installation, drive C being
// the installation's tree.
class UpgradeStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(site.home());
    setenv("QUIBOL_DRIVE_C", site.drive().c_str(), 1);
    setenv("COMSPEC", QUIBOL_CMD_BINARY, 1);
  }
  void TearDown() override {
    std::filesystem::current_path(saved_directory_);
    unsetenv("QUIBOL_DRIVE_C");
    unsetenv("COMSPEC");
  }

  void upgrade(const std::string& keys) {
    fake.keys.add(keys);
    EXPECT_EQ(run_quibol(program, {"/U"}, {{"/U", run_upgrade}}), 0);
    EXPECT_EQ(fake.keys.remaining(), 0u);
  }

  Installation site;
  FakeConsole fake;
  std::unique_ptr<FileSystem> host = make_host_file_system();
  std::unique_ptr<ProcessEnvironment> processes = make_process_environment();
  ProbeFileSystem probe{*host, *processes, fake.console};
  TextFiles files{probe, DosPaths(probe, probe)};
  Services program{fake.console, files, probe, probe, fake.clock};

  // The conversion over the index as it stands.
  Ending convert_index(Services& run) {
    const BoardPaths board(files, DosPath(data_directory));
    IndexReader index = open_index(files, board);
    return convert_records(run, board, index);
  }

 private:
  std::filesystem::path saved_directory_;
};

TEST_F(UpgradeStepsTest, AnswerNStandsTwiceAndNothingMoreIsAsked) {
  site.write_old_config();
  upgrade("n");
  const Screen& asked = probe.at(config_rewrite_starts);
  expect_rows(asked, {{6, "                   * HOT KEYS are used for [Y/N] answers *"},
                      {8, "Sysop, Version 1.9+ allows you to give added time to a Weekly/Monthly"},
                      {9, "Winner. You may choose not to use this option by entering N below."},
                      {10, "Do you want to use this option? [Y\\N] N"},
                      {11, "N"}});
  expect_text(asked, 10, 39, "N", white_on_black);
  expect_text(asked, 11, 1, "N", white_on_black);
  expect_rows(fake.console.screen(), {{1, "Done!"}});
  EXPECT_EQ(site.config(), upgraded_config("N", "0", "N"));
}

TEST_F(UpgradeStepsTest, ThePeriodKeyIsNotShown) {
  site.write_old_config();
  upgrade("y\rm");
  const Screen& asked = probe.at(config_rewrite_starts);
  expect_rows(asked, {{8, "Will you be running a Weekly or Monthly game? [W/M]"}});
  EXPECT_EQ(asked.cursor_row(), 8);
  EXPECT_EQ(asked.cursor_column(), 53);
  EXPECT_EQ(site.config(), upgraded_config("Y", "30", "M"));
}

TEST_F(UpgradeStepsTest, ShowsItsProgressScreensAndMarks) {
  site.write_old_config();
  site.write_record("17", legacy_record("Seventeen"));
  site.write_record("123", legacy_record("One Two Three"));
  upgrade("n");

  // The banner's pause, then the listing's.
  EXPECT_EQ(fake.clock.waits(), (std::vector<std::uint64_t>{36, 18}));
  expect_rows(probe.at("run IF"), {});

  const Screen& listing = probe.at("run DIR");
  expect_rows(listing, {{11, "Building Index! Please Wait..."}});
  expect_text(listing, 11, 1, "Building Index! Please Wait... ", light_cyan_on_black);
  EXPECT_EQ(listing.colour(), yellow_on_black);
  expect_text(probe.at("remove QUIBOL.TMP"), 11, 32, "|", yellow_on_black);

  const Screen& converting = probe.at("read QUIBOL.IDX");
  expect_rows(converting, {{11, "Upgrading Files! Please Wait... |"}});
  expect_text(converting, 11, 1, "Upgrading Files! Please Wait... ", light_cyan_on_black);
  expect_text(converting, 11, 33, "|", yellow_on_black);

  // Each record turns the mark: "|" when it is opened, "-" once it is read
  // and closed, "\" once its new lines are written.
  bool in_loop = false;
  int records_read = 0;
  int records_replaced = 0;
  for (const Moment& moment : probe.moments) {
    if (moment.event == "read QUIBOL.IDX")
      in_loop = true;
    if (!in_loop || moment.event == "read QUIBOL.IDX")
      continue;
    SCOPED_TRACE(moment.event);
    const unsigned char mark = moment.screen.cell(11, 33).ch;
    if (moment.event.rfind("read ", 0) == 0) {
      EXPECT_EQ(mark, '|');
      ++records_read;
    } else if (moment.event.rfind("rename ", 0) == 0) {
      EXPECT_EQ(mark, '\\');
      ++records_replaced;
    } else {
      EXPECT_EQ(mark, '-');
    }
  }
  EXPECT_EQ(records_read, 2);
  EXPECT_EQ(records_replaced, 2);
  expect_rows(fake.console.screen(), {{1, "Done!"}});
}

// The conversion loop alone, over an index laid out for each case. A record
// outside the data directory must never be reached.
struct ConvertCase {
  const char* what;
  std::vector<std::string> index;
  std::map<std::string, std::vector<std::string>> before;
  std::map<std::string, std::vector<std::string>> after;
};

class ConvertRecordsTest : public UpgradeStepsTest,
                           public ::testing::WithParamInterface<ConvertCase> {
 protected:
  void convert() {
    site.tree.write(Installation::data("QUIBOL.IDX"), crlf_lines(GetParam().index));
    site.tree.write("WILDCAT/OUTSIDE.DAT", crlf_lines(legacy_record("Outside")));
    for (const auto& [id, lines] : GetParam().before)
      site.write_record(id, lines);
    const Ending ending = convert_index(program);
    EXPECT_EQ(ending.row, 1);
    EXPECT_EQ(ending.message, "Done!");
  }
};

TEST_P(ConvertRecordsTest, ConvertsEveryRecordItCanAndPassesOverTheRest) {
  convert();
  std::vector<std::string> names = {"QUIBOL.IDX"};
  for (const auto& [id, lines] : GetParam().after) {
    EXPECT_EQ(site.record(id), crlf_lines(lines)) << id;
    names.push_back(id + ".DAT");
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(site.tree.names("WILDCAT/QUIBOL"), names);
  EXPECT_EQ(site.tree.read("WILDCAT/OUTSIDE.DAT"), crlf_lines(legacy_record("Outside")));
  EXPECT_EQ(probe.count(FaultOp::open, "OUTSIDE"), 0);
}

std::vector<std::string> current_record(const std::string& bytes_banked) {
  std::vector<std::string> lines = upgraded_record(legacy_record("Current"));
  lines[13] = bytes_banked;
  return lines;
}

// Bytes Banked without the reserved line: more follows the thirteenth line.
std::vector<std::string> bytes_banked_only() {
  const std::vector<std::string> lines = current_record("77");
  return {lines.begin(), lines.begin() + 14};
}

std::vector<std::string> first_ten(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.begin() + 10};
}

const std::vector<std::string> seventeen = legacy_record("Seventeen");
const std::vector<std::string> with_comma = legacy_record("Smith, John");

INSTANTIATE_TEST_SUITE_P(
    Indexes, ConvertRecordsTest,
    ::testing::Values(
        ConvertCase{"legacy", {"17"}, {{"17", seventeen}}, {{"17", upgraded_record(seventeen)}}},
        ConvertCase{"current_layout_kept",
                    {"17"},
                    {{"17", current_record("4096")}},
                    {{"17", current_record("4096")}}},
        ConvertCase{"bytes_banked_only_kept",
                    {"17"},
                    {{"17", bytes_banked_only()}},
                    {{"17", bytes_banked_only()}}},
        ConvertCase{
            "comma_in_name", {"17"}, {{"17", with_comma}}, {{"17", upgraded_record(with_comma)}}},
        ConvertCase{"short_record_in_the_middle",
                    {"1", "2", "3"},
                    {{"1", seventeen}, {"2", first_ten(seventeen)}, {"3", seventeen}},
                    {{"1", upgraded_record(seventeen)},
                     {"2", first_ten(seventeen)},
                     {"3", upgraded_record(seventeen)}}},
        ConvertCase{"missing_record",
                    {"9SUB", "17"},
                    {{"17", seventeen}},
                    {{"17", upgraded_record(seventeen)}}},
        ConvertCase{"unsafe_ids",
                    {"..\\OUTSIDE", "../OUTSIDE", "", ".", "..", "C:OUTSIDE", "17"},
                    {{"17", seventeen}},
                    {{"17", upgraded_record(seventeen)}}},
        ConvertCase{"same_id_twice",
                    {"17", "17"},
                    {{"17", seventeen}},
                    {{"17", upgraded_record(seventeen)}}},
        ConvertCase{"empty_index", {}, {}, {}}),
    case_table::test_name);

// Keeps the record mark at row 11, column 33 each time the conversion turns it.
class RecordMarks : public TerminalOutput {
 public:
  void present(const Screen&) override {}
  void progress(const Screen& screen) override {
    marks += static_cast<char>(screen.cell(11, 33).ch);
  }
  void bell() override {}
  void invalidate() override {}
  void finish(const Screen&) override {}
  std::string marks;
};

// The marks one index entry turns: "/" after its seventh value is read, "-"
// once it is read and closed, "\" after its seventh line is written and "|"
// once it is replaced. An entry passed over stops where its failure came.
struct MarksCase {
  const char* what;
  std::string id;
  std::vector<std::string> lines;  // none: no record file
  bool read_only;
  std::string marks;
};

class ConversionMarksTest : public UpgradeStepsTest,
                            public ::testing::WithParamInterface<MarksCase> {
 protected:
  RecordMarks recorder;
  ScriptedBytes no_keys;
  Keyboard keyboard{no_keys};
  FakeClock clock;
  Console console{recorder, keyboard, clock};
  Services marked{console, files, probe, probe, clock};
};

TEST_P(ConversionMarksTest, TurnsTheMarkBetweenTheSteps) {
  const MarksCase& entry = GetParam();
  // Reached through an unsafe id, it would turn every mark.
  site.tree.write("WILDCAT/OUTSIDE.DAT", crlf_lines(seventeen));
  if (!entry.lines.empty())
    site.write_record(entry.id, entry.lines);
  if (entry.read_only) {
    ASSERT_EQ(chmod(site.tree.host(Installation::data(entry.id + ".DAT")).c_str(), 0444), 0);
  }
  // A second id without a record, which turns no mark: an index of nothing
  // but a line that can be no id would end the conversion.
  site.tree.write(Installation::data("QUIBOL.IDX"), crlf_lines({entry.id, "99"}));
  const Ending ending = convert_index(marked);
  EXPECT_EQ(recorder.marks, entry.marks);
  EXPECT_EQ(ending.row, 1);
  EXPECT_EQ(ending.message, "Done!");
}

std::vector<std::string> first_lines(const std::vector<std::string>& lines, std::size_t count) {
  return {lines.begin(), lines.begin() + static_cast<long>(count)};
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ConversionMarksTest,
    ::testing::Values(MarksCase{"legacy", "17", seventeen, false, "/-\\|"},
                      MarksCase{"comma_in_name", "17", with_comma, false, "/-\\|"},
                      MarksCase{"current_layout_kept", "17", current_record("4096"), false, "/-|"},
                      MarksCase{"read_only", "17", seventeen, true, "/-"},
                      MarksCase{"ten_lines", "17", first_lines(seventeen, 10), false, "/"},
                      MarksCase{"five_lines", "17", first_lines(seventeen, 5), false, ""},
                      MarksCase{"missing", "17", {}, false, ""},
                      MarksCase{"unsafe_id", "..\\OUTSIDE", {}, false, ""}),
    case_table::test_name);

// A full disk is no fault of the record being written: the conversion ends
// there, on a message and status 1, every record whole, old or converted.
TEST_F(UpgradeStepsTest, AFullDiskEndsTheConversionWithEveryRecordWhole) {
  for (const char* id : {"1", "2", "3"})
    site.write_record(id, seventeen);
  site.tree.write(Installation::data("QUIBOL.IDX"), crlf_lines({"1", "2", "3"}));
  // Each record takes 30 writes, one for each line and one for each line end.
  probe.add_fault(Fault{FaultOp::write, 35, {}, false, std::nullopt});
  const Ending ending = convert_index(program);
  EXPECT_EQ(probe.failures(), 1);
  EXPECT_EQ(ending.status, status_failed);
  EXPECT_EQ(ending.row, 11);
  EXPECT_EQ(ending.message, "*ERROR* Could not convert " + data_directory + "2.DAT!");
  EXPECT_EQ(site.record("1"), crlf_lines(upgraded_record(seventeen)));
  EXPECT_EQ(site.record("2"), crlf_lines(seventeen));
  EXPECT_EQ(site.record("3"), crlf_lines(seventeen));
  EXPECT_EQ(site.tree.names("WILDCAT/QUIBOL"),
            (std::vector<std::string>{"1.DAT", "2.DAT", "3.DAT", "QUIBOL.IDX"}));
}

}  // namespace
}  // namespace quibol
