/*
 * Turns player records and settings into the CRLF text files of an installation, written through
 * InstallationTree. A record becomes 15 lines in a fixed order, with the ten statistics after the
 * first three fields. add_players writes the records first and then the index of their ids.
 */
#include "support/player_installation.h"

#include "support/config_file.h"

namespace quibol {

std::vector<std::string> PlayerRecord::lines() const {
  std::vector<std::string> lines = {name, alias, banked_time};
  lines.insert(lines.end(), statistics.begin(), statistics.end());
  lines.push_back(bytes_banked);
  lines.push_back(reserved);
  return lines;
}

std::string PlayerRecord::reset_bytes() const {
  return reset_bytes(banked_time);
}

std::string PlayerRecord::reset_bytes(const std::string& new_banked_time) const {
  std::vector<std::string> lines = {name, alias, new_banked_time};
  lines.insert(lines.end(), 10, "0");
  lines.push_back(bytes_banked);
  lines.push_back("0");
  return crlf_lines(lines);
}

PlayerRecord scoring(const std::vector<std::string>& matches, const std::string& name) {
  PlayerRecord record;
  record.name = name;
  // The match counters are the last six of the ten statistics, so at most six texts fit: {"2",
  // "0", "3"} fills places 4 to 6 and leaves "0" in 7 to 9.
  for (std::size_t n = 0; n < matches.size(); ++n)
    record.statistics[4 + n] = matches[n];
  return record;
}

void Installation::write_config(const std::string& bulk_time, const std::string& period,
                                int value_lines) const {
  std::vector<std::string> lines =
      config_file_lines({data_directory, "30", "Y", "Y", bulk_time, period});
  // A count above the number of lines adds empty ones at the end.
  lines.resize(static_cast<std::size_t>(value_lines));
  write_home("QUIBOL.CFG", crlf_lines(lines));
}

void Installation::add_players(const std::vector<Player>& players) const {
  std::vector<std::string> ids;
  for (const Player& player : players) {
    write_record(player.id, player.record);
    ids.push_back(player.id);
  }
  write_index(ids);
}

void Installation::write_index(const std::vector<std::string>& ids) const {
  write_data("QUIBOL.IDX", crlf_lines(ids));
}

void Installation::write_record(const std::string& id, const PlayerRecord& record) const {
  write_data(id + ".DAT", crlf_lines(record.lines()));
}

}  // namespace quibol
