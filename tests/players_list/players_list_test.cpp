// The players list end to end: the real quibol /B over a temporary
// installation, PLAYERS.LST byte for byte and the screens read back from a
// terminal emulator.
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/bulletin_expect.h"
#include "support/case_table.h"
#include "support/posix/logged_run.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;

const std::string closing_text = "You may use a File LISTer to view PLAYERS.LST";

// Runs /B to its end, standard error apart, and checks its exit status.
std::unique_ptr<PtyTerminal> list_players(const Installation& site, int status = 0) {
  auto term = std::make_unique<PtyTerminal>(std::vector<std::string>{QUIBOL_BINARY, "/B"},
                                            site.home(), site.environment(), TerminalSize{},
                                            PtyTerminal::ErrorOutput::apart);
  EXPECT_EQ(term->wait_exit(), status) << term->screen_text() << term->error_output();
  return term;
}

// The screen holds this one text at the start of the row (none: no row) and
// nothing else.
void expect_screen(const PtyTerminal& term, int row, const std::string& text) {
  for (int r = 1; r <= VirtualTerminal::rows; ++r) {
    EXPECT_EQ(term.row_text(r), r == row ? text : "") << "row " << r << "\n" << term.screen_text();
  }
}

// The 17 lines of one player's block, from the record's first 14 values.
std::vector<std::string> block(const std::vector<std::string>& values) {
  const std::vector<std::string> labels = {
      "User's Name",  "User's Alias", "Banked Time", "Times Played", "Dollars Spent",
      "Dollars Won",  "Times Lost",   "One Match",   "Two Matches",  "Three Matches",
      "Four Matches", "Five Matches", "Six Matches", "Bytes Banked"};
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < labels.size(); ++n) {
    // The label, a blank, dots up to column 26 and a blank: the value
    // starts in column 28.
    const std::string label = labels[n] + " ";
    lines.push_back(label + std::string(26 - label.size(), '.') + " " + values[n]);
  }
  lines.push_back("Reserved for Future Use.");
  lines.push_back(std::string(45, '='));
  lines.push_back("");
  return lines;
}

std::string blocks(const std::vector<PlayerRecord>& records) {
  std::vector<std::string> lines;
  for (const PlayerRecord& record : records) {
    const std::vector<std::string> b = block(record.lines());
    lines.insert(lines.end(), b.begin(), b.end());
  }
  return crlf_lines(lines);
}

PlayerRecord player(const std::string& name, const std::string& bytes_banked) {
  PlayerRecord record = scoring({"1", "2", "3", "", "5", "6"}, name);
  record.alias = name.substr(0, 2);
  record.bytes_banked = bytes_banked;
  record.reserved = "never shown";
  return record;
}

TEST(PlayersList, WritesOneBlockPerIndexLine) {
  Installation site;
  site.write_config();
  const std::vector<PlayerRecord> records = {player("Ann Smith", "1500"), player("Bob Jones", ""),
                                             player("Cy Dee", "7")};
  site.add_players({{"17", records[0]}, {"23", records[1]}, {"31", records[2]}});
  site.write_data("PLAYERS.LST", std::string(9000, 'x') + "\r\n");
  const auto before = site.files();

  const auto term = list_players(site);

  expect_screen(*term, 12, closing_text);
  const std::string list = site.read_data("PLAYERS.LST");
  EXPECT_EQ(split_crlf(list).size(), 51u);
  EXPECT_EQ(list, blocks(records));
  EXPECT_NE(list.find("Bytes Banked ............. 1500\r\n"), std::string::npos);
  // Nothing but the list has changed.
  auto after = site.files();
  after.erase("drive/WILDCAT/QUIBOL/PLAYERS.LST");
  auto unchanged = before;
  unchanged.erase("drive/WILDCAT/QUIBOL/PLAYERS.LST");
  EXPECT_EQ(after, unchanged);
}

// The list shows nothing of its own until it is written: the banner must be
// in view from the start, or a large board looks like a program that hangs.
TEST(PlayersList, ShowsTheBannerWhileItWorks) {
  Installation site;
  site.write_config();
  const PlayerRecord record = player("Ann Smith", "1500");
  site.write_data("17.DAT", crlf_lines(record.lines()));
  site.write_index({"17"});

  PtyTerminal term({QUIBOL_BINARY, "/B"}, site.home(), site.environment());
  EXPECT_EQ(term.wait_exit(), 0) << term.screen_text();
  expect_screen(term, 12, closing_text);
  EXPECT_EQ(site.read_data("PLAYERS.LST"), blocks({record}));

  VirtualTerminal banner;
  ASSERT_TRUE(replay_until(term.raw_output(), banner, [](const VirtualTerminal& shown) {
    return shown.text_at(10, 30, "QUIBOL.EXE v2.0");
  }));
  for (int row = 1; row <= VirtualTerminal::rows; ++row) {
    if (row != 10 && row != 11) {
      EXPECT_EQ(banner.row_text(row), "") << "row " << row;
    }
  }
}

TEST(PlayersList, AnEmptyIndexGivesAnEmptyList) {
  Installation site;
  site.write_config();
  site.write_index({});
  site.write_data("PLAYERS.LST", "old list\r\n");

  const auto term = list_players(site);

  expect_screen(*term, 12, closing_text);
  ASSERT_TRUE(site.has_data("PLAYERS.LST"));
  EXPECT_EQ(site.read_data("PLAYERS.LST"), "");
}

TEST(PlayersList, ANameWithACommaIsShownWhole) {
  Installation site;
  site.write_config();
  PlayerRecord record = player("Smith, John", "1500");
  site.add_players({{"17", record}});

  const auto term = list_players(site);

  expect_screen(*term, 12, closing_text);
  EXPECT_EQ(site.read_data("PLAYERS.LST"), blocks({record}));
}

// Any failure ends the listing with an empty screen; what was written stays.
enum class Kept { old_list, first_block, nothing };

struct FailureCase {
  const char* what;
  bool config;
  std::vector<std::string> index;  // empty: no index
  std::string file;                // a file of the data directory the index names
  std::string bytes;
  Kept kept;
  std::string stop;  // the player the list stopped at, if any
  // The list stopped at an index line that can be no player id.
  bool refused = false;
};

class PlayersListFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PlayersListFailure, EndsWithAnEmptyScreen) {
  const FailureCase& c = GetParam();
  Installation site;
  if (c.config)
    site.write_config();
  const PlayerRecord first = player("Ann Smith", "1500");
  site.write_record("17", first);
  site.write_record("31", player("Cy Dee", "7"));
  if (!c.file.empty())
    site.write_data(c.file, c.bytes);
  if (!c.index.empty())
    site.write_index(c.index);
  site.write_data("PLAYERS.LST", "old list\r\n");

  const auto term = list_players(site, 1);

  expect_screen(*term, 0, "");
  // One line tells why: the player it stopped at, or the file it could not open.
  const std::string said = term->error_output();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind(c.kept == Kept::old_list ? std::string("quibol /B: cannot open ")
                       : c.refused ? "quibol /B: the list stopped at line 2 of the index, \"" +
                                         c.stop + "\": "
                                   : "quibol /B: the list stopped at player " + c.stop + ": ",
                       0),
            0u)
      << said;
  const std::string list = site.read_data("PLAYERS.LST");
  switch (c.kept) {
    case Kept::old_list:
      EXPECT_EQ(list, "old list\r\n");
      break;
    case Kept::first_block:
      EXPECT_EQ(list, blocks({first}));
      break;
    case Kept::nothing:
      EXPECT_EQ(list, "");
      break;
  }
}

std::string legacy_record() {
  std::vector<std::string> lines = player("Bob Jones", "0").lines();
  lines.resize(13);
  return crlf_lines(lines);
}

const std::vector<std::string> three = {"17", "23", "31"};

INSTANTIATE_TEST_SUITE_P(
    PlayersList, PlayersListFailure,
    ::testing::Values(
        FailureCase{"no_configuration", false, three, "", "", Kept::old_list, ""},
        FailureCase{"no_index", true, {}, "", "", Kept::old_list, ""},
        FailureCase{"a_missing_record", true, three, "", "", Kept::first_block, "23"},
        FailureCase{"a_13_line_record", true, three, "23.DAT", legacy_record(), Kept::first_block,
                    "23"},
        FailureCase{"an_id_reaching_outside",
                    true,
                    {"17", "..\\OUTSIDE", "31"},
                    "../OUTSIDE.DAT",
                    crlf_lines(player("Eve", "1").lines()),
                    Kept::first_block,
                    "..\\OUTSIDE",
                    true},
        FailureCase{"the_first_record_missing", true, {"23", "17"}, "", "", Kept::nothing, "23"},
        // Each of these ids would name the file beside it.
        FailureCase{"an_id_with_a_slash",
                    true,
                    {"17", "../OUTSIDE", "31"},
                    "../OUTSIDE.DAT",
                    crlf_lines(player("Eve", "1").lines()),
                    Kept::first_block,
                    "../OUTSIDE",
                    true},
        FailureCase{"an_id_with_a_colon",
                    true,
                    {"17", "C:23", "31"},
                    "C:23.DAT",
                    crlf_lines(player("Eve", "1").lines()),
                    Kept::first_block,
                    "C:23",
                    true},
        FailureCase{"an_empty_id",
                    true,
                    {"17", "", "31"},
                    ".DAT",
                    crlf_lines(player("Eve", "1").lines()),
                    Kept::first_block,
                    "",
                    true},
        FailureCase{"a_lone_dot_as_id",
                    true,
                    {"17", ".", "31"},
                    "..DAT",
                    crlf_lines(player("Eve", "1").lines()),
                    Kept::first_block,
                    ".",
                    true},
        FailureCase{"two_dots_as_id",
                    true,
                    {"17", "..", "31"},
                    "...DAT",
                    crlf_lines(player("Eve", "1").lines()),
                    Kept::first_block,
                    "..",
                    true}),
    case_table::test_name);

// An event batch logs the run: standard output is a file, and the final
// screen lands there as plain text; an empty final screen leaves it empty.
struct LoggedCase {
  const char* what;
  bool config;
  std::string log;
};

class LoggedPlayersList : public ::testing::TestWithParam<LoggedCase> {};

TEST_P(LoggedPlayersList, LeavesTheFinalScreenAsPlainText) {
  const LoggedCase& c = GetParam();
  Installation site;
  if (c.config)
    site.write_config();
  site.add_players({{"17", player("Ann Smith", "1500")}});

  const PipedRun run = run_logged(QUIBOL_BINARY, site, "/B");

  EXPECT_EQ(run.status, c.config ? 0 : 1) << run.err;
  EXPECT_EQ(run.out, c.log);
  EXPECT_EQ(site.has_data("PLAYERS.LST"), c.config);
}

INSTANTIATE_TEST_SUITE_P(PlayersList, LoggedPlayersList,
                         ::testing::Values(LoggedCase{"listed", true,
                                                      std::string(11, '\n') + closing_text + "\n"},
                                           LoggedCase{"no_configuration", false, ""}),
                         case_table::test_name);

TEST(PlayersListPiped, LeavesTheClosingScreenAsPlainText) {
  Installation site;
  site.write_config();
  site.add_players({{"17", player("Ann Smith", "1500")}});

  const PipedRun run = run_piped({QUIBOL_BINARY, "/B"}, site.home(), site.environment());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(11, '\n') + closing_text + "\n");
  EXPECT_EQ(site.read_data("PLAYERS.LST"), blocks({player("Ann Smith", "1500")}));
}

}  // namespace
}  // namespace quibol
