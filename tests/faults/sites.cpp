#include "faults/sites.h"

#include <filesystem>

namespace quibol {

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

void build(Site site, const InstallationTree& tree) {
  std::string index;
  for (int seed : player_seeds)
    index += std::to_string(seed) + "\r\n";
  switch (site) {
    case Site::period_close:
    case Site::players_list:
      tree.write_home("QUIBOL.CFG", crlf(current_config()));
      for (int seed : player_seeds)
        tree.write_data(record_name(seed), crlf(player_lines(seed)));
      tree.write_data("QUIBOL.IDX", index);
      break;
    case Site::no_winner:
      tree.write_home("QUIBOL.CFG", crlf(current_config()));
      tree.write_data("QUIBOL.IDX", "");
      break;
    case Site::upgrade:
      tree.write_home("QUIBOL.CFG", crlf(legacy_config()));
      for (int seed : player_seeds)
        tree.write_data(record_name(seed), crlf(legacy_player_lines(seed)));
      tree.write_data("QUIBOL.IDX", "99\r\n17\r\n");
      tree.write_data("WINNER.DAT", crlf({"Player 5", "3", "W"}));
      break;
    case Site::install:
      std::filesystem::remove(tree.data());
      break;
    case Site::committed_close:
    case Site::staged_close: {
      build(Site::period_close, tree);
      // What the close stages: every record reset, the winner's award, the
      // bulletin; and the lock that the killed run still held.
      const std::string staged = "~QUIBOL-0123456789ABCDEF-";
      for (int seed : player_seeds) {
        tree.write_data(staged + record_name(seed),
                        crlf(reset_player_lines(seed, seed == 23 ? bulk_time : 0)));
      }
      tree.write_data(staged + "QUIBOL.BUL", staged_bulletin);
      tree.write_data("~QUIBOL.LCK", "");
      if (site == Site::committed_close) {
        tree.write_data("~QUIBOL.JNL", "QUIBOL CLOSE\r\n0123456789ABCDEF\r\nWINNER\r\n");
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

}  // namespace quibol
