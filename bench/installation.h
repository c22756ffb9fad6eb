// Installations of QUIBOL with many players, for measuring the operations.
//
// An installation is a tree under one root directory:
//
//   <root>/home/QUIBOL.CFG                the Wildcat home directory (the cwd)
//   <root>/drive/                         drive C (QUIBOL_DRIVE_C)
//   <root>/drive/WILDCAT/QUIBOL/          C:\WILDCAT\QUIBOL\, the data directory
//       QUIBOL.IDX  WINNER.DAT  QUIBOL.BUL  <id>.DAT ...
//
// The same player count and seed always give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quibol::bench {

inline constexpr const char* data_directory_line = "C:\\WILDCAT\\QUIBOL\\";
inline constexpr int record_lines = 15;
inline constexpr int config_lines = 17;
// The bulletin an installation has from its last close.
inline constexpr const char* last_bulletin = "@CLS@ last week's bulletin\r\n@PAUSE@\r\n";

struct Layout {
  std::filesystem::path root;

  std::filesystem::path home() const { return root / "home"; }
  std::filesystem::path drive() const { return root / "drive"; }
  std::filesystem::path data() const { return root / "drive" / "WILDCAT" / "QUIBOL"; }
};

using Record = std::array<std::string, record_lines>;

// Player ids as Wildcat user numbers: increasing with gaps (users who never
// played), listed in the byte order the index rebuild leaves them in.
std::vector<std::string> player_ids(int players, std::uint64_t seed);

// The record of the player with this id: a name and an alias, a time bank,
// the period's games, money and matches, banked bytes and the reserved "0".
// Some players did not play this period and have only zeros.
Record player_record(const std::string& id, std::uint64_t seed);

// Every line followed by CR LF.
std::string crlf_lines(const std::string* first, const std::string* last);
template <typename Lines>
std::string crlf_lines(const Lines& lines) {
  return crlf_lines(lines.data(), lines.data() + lines.size());
}

// Creates the installation of `players` players under `root`, which must not
// exist yet.
void generate_installation(const Layout& layout, int players, std::uint64_t seed);

}  // namespace quibol::bench
