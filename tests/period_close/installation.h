// Test installations of QUIBOL in a temporary tree: a home directory (the
// program's current directory, holding QUIBOL.CFG) and a drive C whose
// C:\WILDCAT\QUIBOL\ is the data directory, with its index and records.
//
//   Installation site;
//   site.write_config();
//   site.add_players({{"17", scoring({"2", "0", "3"})}, {"23", PlayerRecord{}}});
//   PtyTerminal term({QUIBOL_BINARY, "/R"}, site.home(), site.environment());
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace quibol {

// Every line followed by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);
// The lines of a text file ending in CR LF (nothing after the last CR LF).
std::vector<std::string> split_crlf(const std::string& bytes);

// The ten period statistics, Times Played to Six Matches.
using Statistics = std::array<std::string, 10>;

struct PlayerRecord {
  std::string name = "Ann Smith";
  std::string alias = "Annie";
  std::string banked_time = "20";
  Statistics statistics = {"7", "3.5", "1.25", "4", "0", "0", "0", "0", "0", "0"};
  std::string bytes_banked = "1500";
  std::string reserved = "0";

  std::vector<std::string> lines() const;
  // What a period close leaves: name, alias and Banked Time (or the given
  // one), ten "0", Bytes Banked and "0".
  std::string reset_bytes() const;
  std::string reset_bytes(const std::string& new_banked_time) const;
};

// A record whose match counters are the given texts, One Match first; the
// missing ones are "0".
PlayerRecord scoring(const std::vector<std::string>& matches,
                     const std::string& name = "Ann Smith");

struct Player {
  std::string id;
  PlayerRecord record;
};

class Installation {
 public:
  static constexpr const char* data_directory = "C:\\WILDCAT\\QUIBOL\\";

  Installation();
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // QUIBOL.CFG with its 17 lines; `value_lines` keeps only that many of them.
  void write_config(const std::string& bulk_time = "30", const std::string& period = "W",
                    int value_lines = 17);
  // The records, and an index of their ids in order.
  void add_players(const std::vector<Player>& players);
  void write_index(const std::vector<std::string>& ids);
  void write_record(const std::string& id, const PlayerRecord& record);
  void write_data_file(const std::string& name, const std::string& bytes);
  void make_read_only(const std::string& data_file_name);

  std::string data_file(const std::string& name) const;  // empty when missing
  bool has_data_file(const std::string& name) const;
  // Every file of the tree by its path below the root, with its bytes.
  std::map<std::string, std::string> snapshot() const;

  std::string home() const { return (root_ / "home").string(); }
  std::filesystem::path data() const { return root_ / "drive" / "WILDCAT" / "QUIBOL"; }
  Environment environment() const;

 private:
  std::filesystem::path root_;
};

// Runs the program as an event batch does, with the switch, standard input
// a pipe that is closed at once and standard output the log file: returns
// the status, with out holding the log and err what went to standard error.
PipedRun run_logged(const std::string& binary, const Installation& site,
                    const std::string& switch_text);

// Feeds a program's terminal output, byte by byte, to a fresh emulator until
// it shows what `shown` looks for: the screen the terminal had at that
// moment of the run. False when it never did.
bool replay_until(const std::string& output, VirtualTerminal& terminal,
                  const std::function<bool(const VirtualTerminal&)>& shown);

// Today's date on the local calendar, MM-DD-YYYY.
std::string today_text();

// The winner bulletin for these values, line by line as the BBS shows it.
std::string expected_winner_bulletin(const std::string& period, const std::string& date,
                                     const std::string& bulk_time, const std::string& name,
                                     const std::string& score, const Statistics& statistics);

// The no-winner bulletin's lines after its banner: the NO WINNER! line and
// the rules.
std::vector<std::string> no_winner_rules_lines(const std::string& bulk_time);

// Checks a no-winner bulletin: its fixed lines byte for byte, the banner's
// colour codes and indent, and that the art of each banner row is blanks and
// 0xDF only, at most 47 characters, with no band row left empty.
void expect_no_winner_bulletin(const std::string& bytes, const std::string& bulk_time);

}  // namespace quibol
