// Damaged and odd files under the real program: records with Ctrl-Z, LF-only
// lines, NUL bytes, a 40,000-byte line or 10,000 lines; configurations with
// huge or binary lines; listings with odd lines. Each run ends on a defined
// screen with the exit status of that screen, never a crash or a hang, and changes nothing it
// should not.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "faults/endings.h"
#include "faults/site_runs.h"
#include "faults/sites.h"
#include "support/case_table.h"
#include "support/posix/pty_terminal.h"

namespace quibol {
namespace {

using case_table::PrintTo;

using namespace endings;
namespace fs = std::filesystem;

// Generous: a run over these small installations takes a moment, plus the
// upgrade's three seconds of pauses. A run that takes this long hangs.
constexpr std::chrono::milliseconds run_limit{60000};

std::string with_lf_only(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += line + "\n";
  return bytes;
}

std::string random_bytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// --- Records ----------------------------------------------------------

// The damaged record is player 50, listed between 23 and 42.
constexpr int damaged = 50;

enum class Damage {
  ctrl_z_inside,  // a Ctrl-Z after line 5: the rest is never read
  ctrl_z_after,   // a Ctrl-Z after the last line, as DOS editors leave it
  lf_only,        // lines ended by LF alone
  nul_in_name,    // a NUL byte inside the name
  long_line,      // a 40,000-byte name
  many_lines,     // 10,000 lines
  binary,         // 4,096 random bytes
  empty,          // 0 bytes
};

// The record's lines, its name spoiled where the damage is in the name.
std::vector<std::string> damaged_lines(Damage damage, bool legacy) {
  std::vector<std::string> lines = legacy ? legacy_player_lines(damaged) : player_lines(damaged);
  if (damage == Damage::nul_in_name)
    lines[0] = std::string("Pla\0yer 50", 10);
  if (damage == Damage::long_line)
    lines[0] = std::string(40000, 'A');
  return lines;
}

std::string damaged_bytes(Damage damage, bool legacy) {
  const std::vector<std::string> lines = damaged_lines(damage, legacy);
  switch (damage) {
    case Damage::ctrl_z_inside: {
      std::vector<std::string> first(lines.begin(), lines.begin() + 5);
      std::vector<std::string> rest(lines.begin() + 5, lines.end());
      return crlf_lines(first) + "\x1a" + crlf_lines(rest);
    }
    case Damage::ctrl_z_after:
      return crlf_lines(lines) + "\x1a";
    case Damage::lf_only:
      return with_lf_only(lines);
    case Damage::many_lines: {
      std::vector<std::string> many = lines;
      many.resize(10000, "9");
      return crlf_lines(many);
    }
    case Damage::binary:
      return random_bytes(4096, 7);
    case Damage::empty:
      return {};
    case Damage::nul_in_name:
    case Damage::long_line:
      break;
  }
  return crlf_lines(lines);
}

// What the operation leaves of the damaged record.
enum class Left { kept, rewritten, either };

struct DamageCase {
  const char* what;
  Damage damage;
  Left by_close;    // the record the period close reset, or passed over
  bool listed;      // the players list takes it and goes on
  Left by_upgrade;  // the record converted, or passed over
};

const std::vector<DamageCase> damage_cases = {
    {"ctrl_z_inside", Damage::ctrl_z_inside, Left::kept, false, Left::kept},
    {"ctrl_z_after", Damage::ctrl_z_after, Left::rewritten, true, Left::rewritten},
    {"lf_only", Damage::lf_only, Left::kept, false, Left::kept},
    {"nul_in_name", Damage::nul_in_name, Left::rewritten, true, Left::rewritten},
    {"long_line", Damage::long_line, Left::kept, false, Left::kept},
    // The upgrade leaves a record with more than 13 lines as it is.
    {"many_lines", Damage::many_lines, Left::rewritten, true, Left::kept},
    {"binary", Damage::binary, Left::either, false, Left::either},
    {"empty", Damage::empty, Left::kept, false, Left::kept},
};

void build_with_damage(Site site, const InstallationTree& tree, Damage damage) {
  build(site, tree);
  const bool legacy = site == Site::upgrade;
  tree.write_data(record_name(damaged), damaged_bytes(damage, legacy));
  if (!legacy)
    tree.write_data("QUIBOL.IDX", crlf_lines({"17", "23", "50", "42"}));
}

// Rewritten by the period close: reset, 15 lines.
std::string reset_bytes(Damage damage) {
  std::vector<std::string> lines = damaged_lines(damage, false);
  for (int n = 3; n < 13; ++n)
    lines[n] = "0";
  lines[14] = "0";
  return crlf_lines(lines);
}

// Converted by the upgrade: the 13 lines, then "0" and "0".
std::string converted_bytes(Damage damage) {
  return crlf_lines(damaged_lines(damage, true)) + "0\r\n0\r\n";
}

// A whole record as this program writes it: 15 lines, each ended by CR LF.
bool is_whole_record(const std::string& bytes) {
  std::size_t lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2))
    ++lines;
  return lines == 15 && bytes.ends_with("\r\n");
}

void expect_left(const std::string& bytes, const std::string& old_bytes, Left left,
                 const std::string& rewritten) {
  switch (left) {
    case Left::kept:
      EXPECT_EQ(bytes, old_bytes) << "the damaged record changed";
      break;
    case Left::rewritten:
      EXPECT_EQ(bytes, rewritten);
      break;
    case Left::either:
      EXPECT_TRUE(bytes == old_bytes || is_whole_record(bytes))
          << "the damaged record is neither kept nor rewritten whole";
      break;
  }
}

// A test name from the case's title and the operation.
template <typename Param>
std::string case_and_site_name(const ::testing::TestParamInfo<Param>& info) {
  const Site site = std::get<1>(info.param);
  const char* op = site == Site::period_close ? "close"
                   : site == Site::upgrade    ? "upgrade"
                                              : "list";
  return std::string(std::get<0>(info.param).what) + "_" + op;
}

using DamageParam = std::tuple<DamageCase, Site>;

class DamagedRecord : public ::testing::TestWithParam<DamageParam> {};

TEST_P(DamagedRecord, EndsOnItsScreenAndSparesTheOthers) {
  const auto& [c, site] = GetParam();
  InstallationTree tree;
  build_with_damage(site, tree, c.damage);
  const std::string old_bytes = tree.read_data(record_name(damaged));
  const PipedRun run = run_site(site, tree, run_limit);
  const std::string bytes = tree.read_data(record_name(damaged));

  switch (site) {
    case Site::period_close:
      expect_ends_on_one_of(run, {{11, "Done!"}});
      expect_left(bytes, old_bytes, c.by_close, reset_bytes(c.damage));
      EXPECT_EQ(tree.read_data("23.DAT"), crlf_lines(reset_player_lines(23, bulk_time)));
      for (int seed : {17, 42})
        EXPECT_EQ(tree.read_data(record_name(seed)), crlf_lines(reset_player_lines(seed)));
      break;
    case Site::players_list:
      if (c.damage == Damage::binary) {
        expect_ends_on_one_of(run, {{12, list_written}, {0, ""}});
      } else if (c.listed) {
        expect_ends_on_one_of(run, {{12, list_written}});
        EXPECT_NE(tree.read_data("PLAYERS.LST").find("Player 42"), std::string::npos);
      } else {
        // The list stops at the damaged record, keeping the blocks before it.
        expect_ends_on_one_of(run, {{0, ""}});
        EXPECT_NE(tree.read_data("PLAYERS.LST").find("Player 23"), std::string::npos);
        EXPECT_EQ(tree.read_data("PLAYERS.LST").find("Player 42"), std::string::npos);
      }
      EXPECT_EQ(bytes, old_bytes);
      break;
    case Site::upgrade:
      expect_ends_on_one_of(run, {{1, "Done!"}});
      expect_left(bytes, old_bytes, c.by_upgrade, converted_bytes(c.damage));
      for (int seed : player_seeds)
        EXPECT_EQ(tree.read_data(record_name(seed)),
                  crlf_lines(legacy_player_lines(seed)) + "0\r\n0\r\n");
      break;
    default:
      FAIL() << "no damaged record for this site";
  }
  for (const std::string& name : tree.data_names())
    EXPECT_FALSE(is_leftover_name(name)) << name << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedRecord,
                         ::testing::Combine(::testing::ValuesIn(damage_cases),
                                            ::testing::Values(Site::period_close,
                                                              Site::players_list, Site::upgrade)),
                         case_and_site_name<DamageParam>);

// --- Indexes ------------------------------------------------------------

// A line of the index that can be no player id is passed over by the close
// and stops the list; the players on the other lines are closed as always.
struct IndexCase {
  const char* what;
  std::string index;
  // The close resets every player, and the list keeps the first block before
  // it stops; else the close changes nothing and the list shows nobody.
  bool closed;
};

const std::vector<IndexCase> index_cases = {
    // Cut at the NUL, the line would name the index itself.
    {"nul_id", "17\r\nQUIBOL.IDX" + std::string(1, '\0') + "\r\n23\r\n42\r\n", true},
    {"tab_in_id", "17\r\n23\t\r\n23\r\n42\r\n", true},
    {"long_line", "17\r\n" + std::string(40000, '7') + "\r\n23\r\n42\r\n", true},
    {"escaping_id", "17\r\n..\\..\\X\r\n23\r\n42\r\n", true},
    // Saved with LF line ends, the index is one line that is no id: closing
    // it would close the period over nobody.
    {"lf_only", "17\n23\n42\n", false},
};

using IndexParam = std::tuple<IndexCase, Site>;

class DamagedIndex : public ::testing::TestWithParam<IndexParam> {};

TEST_P(DamagedIndex, PassesOverTheLineOrChangesNothing) {
  const auto& [c, site] = GetParam();
  InstallationTree tree;
  build(site, tree);
  tree.write_data("QUIBOL.IDX", c.index);
  const auto before = tree.files();
  const PipedRun run = run_site(site, tree, run_limit);

  EXPECT_EQ(tree.read_data("QUIBOL.IDX"), c.index);
  if (site == Site::period_close) {
    if (c.closed) {
      expect_ends_on_one_of(run, {{11, "Done!"}});
      EXPECT_NE(run.err.find("line "), std::string::npos) << run.err;
      EXPECT_EQ(tree.read_data("23.DAT"), crlf_lines(reset_player_lines(23, bulk_time)));
      for (int seed : {17, 42})
        EXPECT_EQ(tree.read_data(record_name(seed)), crlf_lines(reset_player_lines(seed)));
    } else {
      expect_ends_on_one_of(run, {{11, after_setup}});
      EXPECT_NE(run.err.find("is a player id"), std::string::npos) << run.err;
      EXPECT_EQ(tree.files(), before);
    }
    return;
  }
  expect_ends_on_one_of(run, {{0, ""}});
  const std::string list = tree.read_data("PLAYERS.LST");
  EXPECT_EQ(list.find("Player 17") != std::string::npos, c.closed);
  EXPECT_EQ(list.find("Player 23"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Indexes, DamagedIndex,
                         ::testing::Combine(::testing::ValuesIn(index_cases),
                                            ::testing::Values(Site::period_close,
                                                              Site::players_list)),
                         case_and_site_name<IndexParam>);

// --- Configurations -----------------------------------------------------

struct ConfigCase {
  const char* what;
  // The configuration's bytes, from the site's own lines.
  std::string (*bytes)(const std::vector<std::string>& lines);
  std::vector<FinalScreen> close_endings;
  std::vector<FinalScreen> list_endings;
  std::vector<FinalScreen> upgrade_endings;
  bool records_kept;  // no record changes, whichever operation runs
};

std::string huge_first_line(const std::vector<std::string>& lines) {
  std::vector<std::string> spoiled = lines;
  spoiled[0] = std::string(40000, 'C');
  return crlf_lines(spoiled);
}

// A huge line after the lines any operation reads.
std::string huge_later_line(const std::vector<std::string>& lines) {
  std::vector<std::string> spoiled = lines;
  spoiled.push_back(std::string(40000, '\''));
  return crlf_lines(spoiled);
}

std::string binary_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> spoiled;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string line = random_bytes(40, static_cast<std::uint32_t>(n));
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\x1a'; }, '\x01');
    spoiled.push_back(line);
  }
  return crlf_lines(spoiled);
}

std::string ctrl_z_after_line_2(const std::vector<std::string>& lines) {
  return crlf_lines({lines[0], lines[1]}) + "\x1a" + crlf_lines({lines.begin() + 2, lines.end()});
}

std::string nul_in_path(const std::vector<std::string>& lines) {
  std::vector<std::string> spoiled = lines;
  spoiled[0] += std::string(1, '\0');
  return crlf_lines(spoiled);
}

std::string lf_only(const std::vector<std::string>& lines) {
  return with_lf_only(lines);
}
std::string no_bytes(const std::vector<std::string>&) {
  return {};
}

const std::vector<ConfigCase> config_cases = {
    {"huge_first_line",
     huge_first_line,
     {{11, no_config}},
     {{0, ""}},
     {{11, config_missing}},
     true},
    {"huge_later_line",
     huge_later_line,
     {{11, "Done!"}},
     {{12, list_written}},
     {{1, "Done!"}},
     false},
    {"binary_lines",
     binary_lines,
     {{11, after_setup}},
     {{0, ""}},
     {{11, config_missing}, {11, listing_missing}, {11, path_not_dos}},
     true},
    {"ctrl_z_after_line_2",
     ctrl_z_after_line_2,
     {{11, no_config}},
     {{0, ""}},
     {{11, config_missing}},
     true},
    {"nul_in_path",
     nul_in_path,
     {{11, after_setup}},
     {{0, ""}},
     {{11, config_missing}, {11, listing_missing}, {11, path_not_dos}},
     true},
    {"lf_only", lf_only, {{11, no_config}}, {{0, ""}}, {{11, config_missing}}, true},
    {"empty", no_bytes, {{11, no_config}}, {{0, ""}}, {{11, config_missing}}, true},
};

using ConfigParam = std::tuple<ConfigCase, Site>;

class DamagedConfig : public ::testing::TestWithParam<ConfigParam> {};

TEST_P(DamagedConfig, EndsOnItsScreen) {
  const auto& [c, site] = GetParam();
  InstallationTree tree;
  build(site, tree);
  const std::vector<std::string> lines = site == Site::upgrade ? legacy_config() : current_config();
  tree.write_home("QUIBOL.CFG", c.bytes(lines));
  const auto before = tree.files();
  const PipedRun run = run_site(site, tree, run_limit);

  expect_ends_on_one_of(run, site == Site::period_close   ? c.close_endings
                             : site == Site::players_list ? c.list_endings
                                                          : c.upgrade_endings);
  if (c.records_kept) {
    const auto after = tree.files();
    for (int seed : player_seeds)
      EXPECT_EQ(after.at(key_of(record_name(seed))), before.at(key_of(record_name(seed))));
    EXPECT_EQ(after.count(key_of("QUIBOL.BUL")), 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, DamagedConfig,
                         ::testing::Combine(::testing::ValuesIn(config_cases),
                                            ::testing::Values(Site::period_close,
                                                              Site::players_list, Site::upgrade)),
                         case_and_site_name<ConfigParam>);

// --- Listings -----------------------------------------------------------

// A command interpreter that answers DIR with a prepared listing and the
// status LISTING_STATUS, and hands every other command to quibol-cmd.
void install_listing_interpreter(const InstallationTree& tree, const std::string& listing) {
  const fs::path script = tree.root() / "listing-comspec";
  std::string text =
      "#!/bin/sh\n"
      "case \"$2\" in\n"
      "  DIR*) cat \"$LISTING_BYTES\" > \"$LISTING_TARGET\"; exit \"$LISTING_STATUS\" ;;\n"
      "  *) exec \"$REAL_COMSPEC\" \"$@\" ;;\n"
      "esac\n";
  {
    std::ofstream out(script, std::ios::binary);
    out << text;
  }
  fs::permissions(script, fs::perms::owner_all);
  std::ofstream(tree.root() / "listing.bin", std::ios::binary) << listing;
}

Environment listing_environment(const InstallationTree& tree, int status) {
  return {{"COMSPEC", (tree.root() / "listing-comspec").string()},
          {"LISTING_STATUS", std::to_string(status)},
          {"REAL_COMSPEC", QUIBOL_CMD_BINARY},
          {"LISTING_BYTES", (tree.root() / "listing.bin").string()},
          {"LISTING_TARGET", (tree.data() / "QUIBOL.TMP").string()}};
}

std::string entry(const std::string& name, const std::string& extension) {
  std::string line = name;
  line.resize(9, ' ');
  return line + extension + "            123 12-22-26  10:00a";
}

struct ListingCase {
  const char* what;
  std::string listing;
  FinalScreen ending;
  std::string index;           // QUIBOL.IDX afterwards; ignored when the ending is an error
  std::vector<int> converted;  // the records converted; the others keep their old layout
  int status = 0;              // what the interpreter ends the listing with
};

std::vector<ListingCase> listing_cases() {
  const std::string header =
      crlf_lines({"", " Volume in drive C is QUIBOL", " Directory of C:\\WILDCAT\\QUIBOL", "",
                  entry(".", "<DIR>"), entry("..", "<DIR>")});
  const std::string summary = crlf_lines({"        3 file(s)          369 bytes", ""});
  std::string many;
  for (int n = 0; n < 10000; ++n)
    many += entry("23", "DAT") + "\r\n";
  std::string many_index;
  for (int n = 0; n < 10000; ++n)
    many_index += "23\r\n";
  const FinalScreen done{1, "Done!"};  // where the upgrade ends when it is done
  return {
      {"plain",
       header + crlf_lines({entry("17", "DAT"), entry("23", "DAT"), entry("42", "DAT")}) + summary,
       done,
       "17\r\n23\r\n42\r\n",
       {17, 23, 42}},
      {"ctrl_z",
       header + crlf_lines({entry("17", "DAT")}) + "\x1a" + crlf_lines({entry("23", "DAT")}),
       done,
       "17\r\n",
       {17}},
      {"lf_only",
       with_lf_only({entry("17", "DAT"), entry("23", "DAT"), entry("42", "DAT")}),
       done,
       "17\r\n",
       {17}},
      // An id that a DOS file name cannot hold is left out of the index.
      {"nul_bytes",
       crlf_lines({std::string(3, '\0'), std::string("1\0X", 3), entry("23", "DAT")}),
       done,
       "23\r\n",
       {23}},
      {"long_line",
       crlf_lines({entry("17", "DAT"), "1" + std::string(40000, 'A')}),
       {11, listing_missing},
       {},
       {}},
      {"many_lines", many, done, many_index, {23}},
      // Ids that would reach outside the data directory are left out.
      {"escaping_ids",
       crlf_lines({"1\\..\\..\\", "2:\\X", "3/../X", entry("42", "DAT")}),
       done,
       "42\r\n",
       {42}},
      // A listing that names none of the records is not MS-DOS's: no index
      // is made and nothing is converted.
      {"no_entries", header + summary, {11, listing_missing}, {}, {}},
      {"system_dir",
       crlf_lines({" Volume in drive C has no label.", "", " Directory of C:\\WILDCAT\\QUIBOL", "",
                   "12/25/2026  03:50 PM    <DIR>          .",
                   "12/25/2026  03:50 PM               123 17.DAT"}),
       {11, listing_missing},
       {},
       {}},
      // The interpreter says the listing failed: nothing after it is done,
      // the winner-status file stays as it was.
      {"failed_listing",
       header + crlf_lines({entry("17", "DAT")}),
       {11, config_missing},
       {},
       {},
       1},
  };
}

class OddListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(OddListing, BuildsTheIndexItGivesAndNothingElse) {
  const ListingCase& c = GetParam();
  InstallationTree tree;
  build(Site::upgrade, tree);
  install_listing_interpreter(tree, c.listing);
  // What an escaping id would reach: C:\WILDCAT\.DAT through the directory 1.
  fs::create_directory(tree.data() / "1");
  std::ofstream(tree.drive() / "WILDCAT" / ".DAT", std::ios::binary)
      << crlf_lines(legacy_player_lines(9));
  std::ofstream(tree.drive() / "X.DAT", std::ios::binary) << crlf_lines(legacy_player_lines(9));

  const std::string winner_status = tree.read_data("WINNER.DAT");
  const PipedRun run = run_quibol(tree, "/U", "N", listing_environment(tree, c.status), run_limit);
  expect_ends_on_one_of(run, {c.ending});
  if (c.ending.row == 1) {
    EXPECT_EQ(tree.read_data("QUIBOL.IDX"), c.index);
  } else {
    // Never a part of an index.
    EXPECT_FALSE(tree.has_data("QUIBOL.IDX"));
  }
  if (c.status != 0) {
    EXPECT_EQ(tree.read_data("WINNER.DAT"), winner_status);
  }
  for (int seed : player_seeds) {
    const std::string legacy = crlf_lines(legacy_player_lines(seed));
    const bool converted =
        std::find(c.converted.begin(), c.converted.end(), seed) != c.converted.end();
    EXPECT_EQ(tree.read_data(record_name(seed)), converted ? legacy + "0\r\n0\r\n" : legacy)
        << record_name(seed);
  }
  EXPECT_EQ(tree.files().at("drive/WILDCAT/.DAT"), crlf_lines(legacy_player_lines(9)));
  EXPECT_EQ(tree.files().at("drive/X.DAT"), crlf_lines(legacy_player_lines(9)));
}

INSTANTIATE_TEST_SUITE_P(Listings, OddListing, ::testing::ValuesIn(listing_cases()),
                         case_table::test_name);

}  // namespace
}  // namespace quibol
