#include "faults/sites.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace quibol {

namespace {

std::array<int, 6> matches_of_seed(int seed) {
  return {seed % 5, seed % 3, seed % 2 == 0 ? 1 : 0, seed % 97 == 0 ? 1 : 0, 0, 0};
}

}  // namespace

std::vector<std::string> current_config() {
  return {data_directory_path, "30", "Y", "Y", "30", "W", "0", "0", ""};
}

std::vector<std::string> legacy_config() {
  return {data_directory_path, "30", "Y"};
}

std::vector<std::string> player_lines(int seed) {
  const std::string number = std::to_string(seed);
  std::vector<std::string> lines = {
      "Player " + number,
      "P" + number,
      std::to_string(10 + seed % 50),
      std::to_string(1 + seed % 30),
      "12.5",
      std::to_string(seed % 7) + ".25",
      std::to_string(seed % 20),
  };
  for (int count : matches_of_seed(seed))
    lines.push_back(std::to_string(count));
  lines.push_back(std::to_string(1000 + seed));
  lines.push_back("0");
  return lines;
}

int score_of_seed(int seed) {
  int score = 0;
  for (int count : matches_of_seed(seed))
    score += count;
  return score;
}

std::vector<std::string> legacy_player_lines(int seed) {
  std::vector<std::string> lines = player_lines(seed);
  lines.resize(13);
  return lines;
}

std::vector<std::string> reset_player_lines(int seed, int bulk_time) {
  std::vector<std::string> lines = player_lines(seed);
  lines[2] = std::to_string(std::stoi(lines[2]) + bulk_time);
  const std::string zero = "0";
  for (int n = 3; n < 13; ++n)
    lines[n] = zero;
  lines[14] = zero;
  return lines;
}

std::string plain_screen(int row, const std::string& text) {
  if (row == 0)
    return {};
  return std::string(static_cast<std::size_t>(row - 1), '\n') + text + "\n";
}

bool is_leftover_name(const std::string& name) {
  return name.starts_with("~") || name.ends_with(".$$$");
}

int winner_seed(const std::vector<int>& seeds) {
  int winner = 0;
  for (int seed : seeds) {
    if (score_of_seed(seed) > (winner ? score_of_seed(winner) : 0))
      winner = seed;
  }
  return winner;
}

SiteRun run_of(Site site) {
  switch (site) {
    case Site::period_close:
    case Site::no_winner:
      return {"/R", ""};
    case Site::upgrade:
      return {"/U", "N"};
    case Site::install:
      return {"/N", "Y\r\rY\rW"};
    case Site::players_list:
    case Site::committed_close:
    case Site::staged_close:
      return {"/B", ""};
  }
  return {"/?", ""};
}

void build(Site site, const InstallationTree& tree, const std::vector<int>& seeds) {
  std::string index;
  for (int seed : seeds)
    index += std::to_string(seed) + "\r\n";
  switch (site) {
    case Site::period_close:
    case Site::players_list:
      tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
      for (int seed : seeds)
        tree.write_data(record_name(seed), crlf_lines(player_lines(seed)));
      tree.write_data("QUIBOL.IDX", index);
      break;
    case Site::no_winner:
      tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
      tree.write_data("QUIBOL.IDX", "");
      break;
    case Site::upgrade:
      tree.write_home("QUIBOL.CFG", crlf_lines(legacy_config()));
      for (int seed : seeds)
        tree.write_data(record_name(seed), crlf_lines(legacy_player_lines(seed)));
      tree.write_data("QUIBOL.IDX", "99\r\n17\r\n");
      tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
      break;
    case Site::install:
      std::filesystem::remove(tree.data());
      break;
    case Site::committed_close:
    case Site::staged_close: {
      build(Site::period_close, tree, seeds);
      // What the close stages: every record reset, the winner's award, the
      // bulletin; and the lock that the killed run still held.
      // The journal names the target of each staged file by its number.
      const std::string staged = "~QUIBOL-0123456789ABCDEF-";
      std::vector<std::string> journal = {"QUIBOL CLOSE", "0123456789ABCDEF", "WINNER"};
      const auto stage = [&](const std::string& target, const std::string& bytes) {
        const std::string number = std::to_string(journal.size() - 2);
        tree.write_data(staged + number, bytes);
        journal.push_back(number + " " + target);
      };
      for (int seed : seeds) {
        stage(record_name(seed),
              crlf_lines(reset_player_lines(seed, seed == winner_seed(seeds) ? bulk_time : 0)));
      }
      stage("QUIBOL.BUL", staged_bulletin);
      journal.push_back("END " + std::to_string(journal.size() - 3));
      tree.write_data("~QUIBOL.LCK", "");
      if (site == Site::committed_close) {
        tree.write_data("~QUIBOL.JNL", crlf_lines(journal));
      } else {
        tree.write_data("~QUIBOL-FEDCBA9876543210.$$$", "QUIBOL CLOSE\r\n");
      }
      break;
    }
  }
}

std::string record_name(int seed) {
  return std::to_string(seed) + ".DAT";
}

std::string key_of(const std::string& name) {
  return name == "QUIBOL.CFG" ? "home/QUIBOL.CFG" : "drive/WILDCAT/QUIBOL/" + name;
}

std::string first_difference(const Snapshot& expected, const Snapshot& actual) {
  for (const auto& [key, bytes] : expected) {
    const auto found = actual.find(key);
    if (found == actual.end())
      return key + " is missing";
    if (found->second != bytes)
      return key + " holds [" + printable(found->second) + "], not [" + printable(bytes) + "]";
  }
  for (const auto& [key, bytes] : actual) {
    if (!expected.count(key))
      return key + " should not be there: [" + printable(bytes) + "]";
  }
  return {};
}

std::string printable(const std::string& bytes, std::size_t limit) {
  std::string text;
  for (std::size_t n = 0; n < bytes.size() && n < limit; ++n) {
    const auto byte = static_cast<unsigned char>(bytes[n]);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    } else {
      text += static_cast<char>(byte);
    }
  }
  if (bytes.size() > limit)
    text += "...";
  return text;
}

std::string with_history_times(const std::string& history, const std::string& when) {
  std::string result;
  std::size_t start = 0;
  for (bool header = true; start < history.size(); header = false) {
    std::size_t end = history.find("\r\n", start);
    end = end == std::string::npos ? history.size() : end + 2;
    const std::string line = history.substr(start, end - start);
    const std::size_t comma = line.find(',');
    result += header || comma == std::string::npos ? line : when + line.substr(comma);
    start = end;
  }
  return result;
}

std::string with_bulletin_date(std::string bulletin, const std::string& date) {
  const std::string before_date = "Ending ";
  const std::size_t at = bulletin.find(before_date);
  if (at != std::string::npos)
    bulletin.replace(at + before_date.size(), date.size(), date);
  return bulletin;
}

}  // namespace quibol
