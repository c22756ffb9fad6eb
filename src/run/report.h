// What a run tells its caller besides the screen: its exit status, and lines
// on standard error that say what made it end and who was passed over. The
// lines are written once the run has ended and the terminal is given back,
// so nothing of them reaches the screen, the plain final screen on standard
// output or any file. A clean run has nothing to say.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "textio/dos_path.h"
#include "textio/text.h"

namespace quibol {

inline constexpr int status_done = 0;
inline constexpr int status_failed = 1;
inline constexpr int status_no_switch = 2;

// Of the players passed over, this many are named one by one; the rest are
// counted.
inline constexpr int players_named = 50;

class Report {
 public:
  // Who speaks in every line: "quibol /R".
  void set_speaker(std::string speaker) { speaker_ = std::move(speaker); }

  bool empty() const;

  // A close that an earlier run did not end was finished, or taken away.
  void recovered_close(bool finished);
  // A player was passed over (or, `scored`, scored but not reset).
  void passed_over(const Text& id, const Error& error, bool scored, const DosPaths& paths);
  // A line of the index was passed over: it can be no player id.
  void refused_line(long number, const Text& line, const std::string& refusal);
  // The index rebuild left out the id of a line of the directory listing: it
  // could name no record.
  void dropped_id(long number, const Text& id);
  // Entries of the data directory that DOS cannot tell apart, by their host
  // names and the names DIR shows them by.
  void shared_dos_name(const std::vector<std::string>& host_names, const std::vector<Text>& shown);
  // A file was replaced without its owner, who is named.
  void owner_not_kept(const Text& dos_name, const std::string& owner);
  // The run ends on this failure.
  void failed(const Error& error, const DosPaths& paths);
  // The command line held no switch.
  void no_switch(const std::vector<std::string>& arguments);

  // Every line, each ended by LF: the recovered close first, the players
  // passed over, then the reason the run ended.
  std::string text() const;

 private:
  void line(std::string& out, const std::string& text) const;
  // Whether one more player line is named; else it is counted.
  bool room_for_player_line();

  std::string speaker_ = "quibol";
  std::string recovered_;
  std::vector<std::string> players_;
  int players_counted_ = 0;
  std::string reason_;
};

// A text from a file as a line of the report shows it: a byte below 32 or
// 127 as \xHH, and no more than 60 characters of it, so that one line stays
// one line whatever the file holds.
std::string shown_text(const Text& text);

// What failed and why, as the sysop sees it: "cannot open
// C:\WILDCAT\QUIBOL\QUIBOL.IDX (/srv/bbs/WILDCAT/QUIBOL/QUIBOL.IDX): no such
// file; no caller has played yet?".
// Its texts are written as the report writes them (dos_text_in_report).
std::string describe(const Error& error, const DosPaths& paths);
// The same in UTF-8 on every host, for quibol-check's reports.
std::string describe_in_utf8(const Error& error, const DosPaths& paths);

}  // namespace quibol
