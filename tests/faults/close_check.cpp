#include "faults/close_check.h"

#include <algorithm>

#include "faults/sites.h"

namespace quibol {

void build_close_board(const InstallationTree& tree, int players) {
  tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
  std::string index;
  for (int player = 1; player <= players; ++player) {
    tree.write_data(record_name(player), crlf_lines(player_lines(player)));
    index += std::to_string(player) + "\r\n";
  }
  tree.write_data("QUIBOL.IDX", index);
  tree.write_data("QUIBOL.BUL", "last week's bulletin\r\n");
}

Snapshot close_state(const InstallationTree& tree) {
  Snapshot state;
  for (auto& [key, bytes] : tree.files()) {
    if (key.starts_with("home/") || key.starts_with("drive/"))
      state.emplace(key, std::move(bytes));
  }
  state.erase(key_of("PLAYERS.LST"));
  const auto bulletin = state.find(key_of("QUIBOL.BUL"));
  if (bulletin != state.end())
    bulletin->second = with_bulletin_date(bulletin->second, "MM-DD-YYYY");
  const auto history = state.find(key_of("QUIBOL.HIS"));
  if (history != state.end())
    history->second = with_history_times(history->second, "WHEN");
  return state;
}

void PrintTo(Settled settled, std::ostream* out) {
  switch (settled) {
    case Settled::before:
      *out << "the state before the close";
      return;
    case Settled::after:
      *out << "the state after the close";
      return;
    case Settled::third:
      *out << "a third state";
      return;
  }
}

Settled CloseStates::judge(const Snapshot& now) const {
  if (now == before)
    return Settled::before;
  if (now == after)
    return Settled::after;
  return Settled::third;
}

RunMoments::RunMoments(std::chrono::microseconds whole_run, std::uint32_t seed)
    : run_(whole_run), random_(seed) {}

std::chrono::microseconds RunMoments::between(std::chrono::microseconds from,
                                              std::chrono::microseconds to) {
  std::uniform_int_distribution<std::int64_t> moment(from.count(), to.count());
  return std::chrono::microseconds(moment(random_));
}

std::chrono::microseconds RunMoments::anywhere() {
  return between({}, run_);
}

std::chrono::microseconds RunMoments::near_end() {
  return between(run_ * 4 / 5, run_);
}

void RunMoments::ended_after(std::chrono::microseconds length) {
  run_ = std::min(run_, length);
}

}  // namespace quibol
