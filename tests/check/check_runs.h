// quibol-check over an installation, in process and as the real program,
// and the real quibol after it, on any host; what a check says, in the
// terms of its JSON document so that both can be compared; and what a close
// said on standard error of the players it passed over. QUIBOL_BINARY,
// QUIBOL_CMD_BINARY and QUIBOL_CHECK_BINARY name the programs built with
// the tests.
#pragma once

#include <compare>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check/board_check.h"
#include "check/json.h"
#include "support/installation_tree.h"
#include "support/piped_run.h"

namespace quibol {

// A board in good order: players 17, 23 and 42 in the index's order,
// scoring 4, 5 and 3, and WINNER.DAT.
void lay_out_healthy(const InstallationTree& tree);

// check_board over the host's files, from the tree's home with drive C the
// tree's drive, as the program looks.
BoardCheck check_in_process(const InstallationTree& tree, CheckScope scope = {0, true, 0});

// The real quibol-check in the tree's home with the arguments.
PipedRun run_check(const InstallationTree& tree, const std::vector<std::string>& arguments = {});
// Its document with --json and the arguments; the run must end with 0, 1
// or 3 and say nothing on standard error.
json::Value check_document(const InstallationTree& tree,
                           const std::vector<std::string>& arguments = {"--all"});

// The real quibol with the switch (/R, /B) in the tree's home, nothing on
// its input.
PipedRun run_switch(const InstallationTree& tree, const std::string& switch_text);

// A text of the board as the document gives it: by its glyphs, "null" for
// none.
std::string document_text(const std::string& cp437);

// A finding as the document gives it: texts in UTF-8, "null" for none, the
// line 0 for none. The file is left "null" for a finding about a player or
// an index line, whose record's path stands in the document beside its id.
struct FindingKey {
  std::string kind;
  std::string id;
  long line = 0;
  std::string file;
  auto operator<=>(const FindingKey&) const = default;
};
void PrintTo(const FindingKey& key, std::ostream* out);

// The findings, sorted: the order of a directory's entries is the host's.
std::vector<FindingKey> keys_of(const BoardCheck& board);
std::vector<FindingKey> keys_of(const json::Value& document);

// A row of the standings, and the winner with the award ("null" when it
// would overflow).
struct StandingKey {
  long rank = 0;
  std::string id;
  std::string name;
  int score = 0;
  std::string banked_time;
  auto operator<=>(const StandingKey&) const = default;
};
void PrintTo(const StandingKey& key, std::ostream* out);
struct WinnerKey {
  std::string id;
  std::string name;
  int score = 0;
  std::string awarded_time;
  auto operator<=>(const WinnerKey&) const = default;
};
void PrintTo(const WinnerKey& key, std::ostream* out);

std::vector<StandingKey> standings_of(const BoardCheck& board);
std::vector<StandingKey> standings_of(const json::Value& document);
std::optional<WinnerKey> winner_of(const BoardCheck& board);
std::optional<WinnerKey> winner_of(const json::Value& document);

// A line a close writes on standard error about one player or one line of
// the index: "passed over" (the player), "not reset" (the player scored but
// not reset) or "refused" (the line's number).
struct Mention {
  std::string what;
  std::string subject;
  auto operator<=>(const Mention&) const = default;
};
void PrintTo(const Mention& mention, std::ostream* out);

// What a run said, sorted, and its lines that are none of those.
struct CloseReport {
  std::vector<Mention> mentions;
  std::vector<std::string> other_lines;
};
CloseReport parse_close_report(const std::string& standard_error,
                               const std::string& speaker = "quibol /R");

// The lines the check's findings say /R writes: every player it passes over
// and every one it scores but does not reset, once more for each line of
// the index that names the same record again, and every line of the index
// it refuses. /R names a player by the bytes of the index, the findings by
// their glyphs, and the two agree on a host that writes its report in
// UTF-8.
std::vector<Mention> mentions_foreseen(const std::vector<FindingKey>& findings);

// The tree's files and directories but the leftovers of stopped runs,
// which a run clears away before it turns to its work, and so also one
// that then stops.
std::map<std::string, std::string> snapshot_but_leftovers(const InstallationTree& tree);

// The exit status of quibol-check for what it found.
int expected_status(const BoardCheck& board);

// Runs quibol /R after the check and expects what the check foresaw: the
// players and index lines it names on standard error; a run that ends with
// 1 and changes nothing where the check says the close stops; otherwise
// the winner's new Banked Time in his record and his name and score in the
// bulletin, or the no-winner bulletin, the very bytes of the bulletin the
// check made, the players scored and passed over in the close's line of
// QUIBOL.HIS, and no leftover in the home that the check said the close
// removes. A close that a stopped run committed is finished instead, which
// the check tells apart. The report's words of the outcome agree. Returns
// what the run said.
CloseReport expect_close_as_foreseen(const BoardCheck& check, const InstallationTree& tree);

}  // namespace quibol
