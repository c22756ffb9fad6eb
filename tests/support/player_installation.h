// An installation over the kit's tree whose players are given as records:
// QUIBOL.CFG as the program writes it, each player's record and the index
// of their ids in order.
//
//   Installation site;
//   site.write_config();
//   site.add_players({{"17", scoring({"2", "0", "3"})}, {"23", PlayerRecord{}}});
//   PtyTerminal term({QUIBOL_BINARY, "/R"}, site.home(), site.environment());
#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/crlf.h"
#include "support/installation_tree.h"

namespace quibol {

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

class Installation : public InstallationTree {
 public:
  static constexpr const char* data_directory = data_directory_path;

  // QUIBOL.CFG with its 17 lines; `value_lines` keeps only that many of them.
  void write_config(const std::string& bulk_time = "30", const std::string& period = "W",
                    int value_lines = 17) const;
  // The records, and an index of their ids in order.
  void add_players(const std::vector<Player>& players) const;
  void write_index(const std::vector<std::string>& ids) const;
  void write_record(const std::string& id, const PlayerRecord& record) const;
};

}  // namespace quibol
