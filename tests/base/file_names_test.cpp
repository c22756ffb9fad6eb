#include "base/file_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quibol {
namespace {

// Every name the program makes is taken back for what it is.
TEST(FileNames, WhatTheProgramMakesItTellsApart) {
  const std::string token = random_token(0x0123456789ABCDEFu);
  EXPECT_EQ(token, "0123456789ABCDEF");
  EXPECT_TRUE(is_random_token(token));
  EXPECT_EQ(temporary_file_name(0xFEDCBA9876543210u), "~QUIBOL-FEDCBA9876543210.$$$");
  EXPECT_EQ(staged_file_name(token, 17), "~QUIBOL-0123456789ABCDEF-17");
  EXPECT_EQ(spare_file_name(1), "~0000000000000001.DEL");
  EXPECT_EQ(record_file_name("17"), "17.DAT");

  const FileName staged = parse_file_name(staged_file_name(token, 1000000));
  EXPECT_EQ(staged.kind, FileKind::staged);
  EXPECT_EQ(staged.token, token);
  EXPECT_EQ(staged.number, 1000000u);
  const FileName record = parse_file_name(record_file_name("17"));
  EXPECT_EQ(record.kind, FileKind::record);
  EXPECT_EQ(record.id, "17");
}

TEST(FileNames, EachEntryOfTheBoardHasOneKind) {
  struct NameCase {
    std::string name;
    FileKind kind;
    std::string id = {};
  };
  const std::vector<NameCase> cases = {
      {"QUIBOL.CFG", FileKind::config},
      {"QUIBOL.IDX", FileKind::index},
      {"quibol.idx", FileKind::index},  // found by the DOS path all the same
      {"QUIBOL.TMP", FileKind::listing},
      {"QUIBOL.BUL", FileKind::bulletin},
      {"PLAYERS.LST", FileKind::players_list},
      {"WINNER.DAT", FileKind::winner_status},
      {"QUIBOL.HIS", FileKind::history},
      {"~QUIBOL.LCK", FileKind::lock},
      {"~QUIBOL.JNL", FileKind::journal},
      {"17.DAT", FileKind::record, "17"},
      {"17.dat", FileKind::record, "17"},
      {"12345678.DAT", FileKind::record, "12345678"},
      {"9SUB.DAT", FileKind::record, "9SUB"},
      {"1\xC3\xA4.DAT", FileKind::record, "1\x8E"},  // ä, as DIR shows it: Ä
      {"123456789.DAT", FileKind::other},  // DIR shows a short name the rebuild would take
      {"01.DAT", FileKind::other},
      {"JOHN.DAT", FileKind::other},
      {"1 2.DAT", FileKind::other},
      {"17.TXT", FileKind::other},
      {"17", FileKind::other},
      {"~QUIBOL-0123456789ABCDEF.$$$", FileKind::temporary},
      {"~QUIBOL-anything", FileKind::temporary},
      {"~QUIBOL12.$$$", FileKind::temporary},
      {"~QUIBOL.$$$", FileKind::other},
      {"~QUIBOLX.$$$", FileKind::other},
      {"~QUIBOL-0123456789ABCDEF-17", FileKind::staged},
      // Whatever else follows the token is a replacement on its way: staged
      // files of earlier versions were named after their targets.
      {"~QUIBOL-0123456789ABCDEF-17.DAT", FileKind::temporary},
      {"~QUIBOL-0123456789ABCDEF-017", FileKind::temporary},
      {"~QUIBOL-0123456789ABCDEF-", FileKind::temporary},
      {"~0123456789ABCDEF.DEL", FileKind::spare},
      {"~0123456789abcdef.DEL", FileKind::other},
      {"~01234.DEL", FileKind::other},
      {"README.TXT", FileKind::other},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FileName parsed = parse_file_name(c.name);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.id, c.id);
  }
}

TEST(FileNames, OnlyWhatARunKeepsWhileItWritesIsALeftover) {
  for (const FileKind kind : {FileKind::temporary, FileKind::staged, FileKind::spare})
    EXPECT_TRUE(is_leftover(kind));
  for (const FileKind kind : {FileKind::lock, FileKind::journal, FileKind::record, FileKind::index,
                              FileKind::listing, FileKind::other})
    EXPECT_FALSE(is_leftover(kind));
}

TEST(FileNames, TheRebuildTakesOnlyIdsThatNameARecord) {
  struct IdCase {
    std::string id;
    bool listed;
  };
  const std::vector<IdCase> cases = {
      {"1", true},          {"17", true},        {"12345678", true}, {"9SUB", true},
      {"1~2", true},        {"1\x8E", true},     {"", false},        {"0", false},
      {"123456789", false}, {"12/25/20", false}, {"1.2", false},     {"1*", false},
      {"1\"", false},       {"1\x01", false},    {"1 2", false},     {"A1", false},
  };
  for (const IdCase& c : cases)
    EXPECT_EQ(is_listed_player_id(c.id), c.listed) << c.id;
}

}  // namespace
}  // namespace quibol
