/*
 * Gathers what happened during a run as finished sentences and joins them into one text when the
 * run is over. A recording method that is given an error turns it into words through describe at
 * the moment of the call, so no Error is kept. Lines about players share one budget, spent through
 * room_for_player_line, while the settled close and the final reason each hold a single sentence
 * that a later call replaces.
 */
#include "run/report.h"

#include "base/file_names.h"

namespace quibol {

namespace {

// The kind's own words, where nothing more precise was said.
std::string reason_of_kind(const Error& error) {
  switch (error.kind()) {
    case ErrorKind::input_past_end:
      return "too few lines";
    case ErrorKind::overflow:
      return "a number beyond the 16-bit range";
    case ErrorKind::text_too_long:
      return "a text longer than 32,750 bytes";
    case ErrorKind::disk_full:
      return "the disk is full";
    default:
      return error.detail().empty() ? error_kind_name(error.kind()) : error.detail();
  }
}

// What the sysop may look at next.
std::string hint(const Error& error, const DosPaths& paths) {
  // A drive letter whose host directory is not there.
  if (error.kind() == ErrorKind::path_not_found || error.kind() == ErrorKind::file_not_found) {
    // Asked before the advice and shown in its place, since advice about one file is of little use
    // while its whole drive leads nowhere.
    if (const auto drive = paths.unmapped_drive(error.dos_path()))
      return "; " + *drive;
  }
  return error.advice().empty() ? "" : "; " + error.advice();
}

}  // namespace

std::string shown_text(const Text& text) {
  constexpr std::size_t shown = 60;
  std::string out;
  for (const char c : text) {
    // Where char is signed, bytes from 128 up would be negative without the cast and would be
    // escaped as if they were control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 127) {
      static constexpr char digits[] = "0123456789ABCDEF";
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
    // The limit counts the output, where an escaped byte takes four characters, so an escape can
    // be cut too: 58 letters and a line feed end in "\x...". Exactly 60 characters stay whole.
    if (out.size() > shown)
      return out.substr(0, shown) + "...";
  }
  return out;
}

std::string describe(const Error& error, const DosPaths& paths) {
  std::string text;
  if (!error.context().empty())
    text += error.context() + ": ";
  if (!error.action().empty()) {
    text += "cannot " + error.action();
    const std::string host = error.host_path().empty() ? "" : paths.full_path(error.host_path());
    if (!error.dos_path().empty()) {
      text += " " + error.dos_path();
      if (!host.empty())
        text += " (" + host + ")";
    } else if (!host.empty()) {
      text += " " + host;
    }
    text += ": ";
  }
  text += error.reason().empty() ? reason_of_kind(error) : error.reason();
  return text + hint(error, paths);
}

// The status needs no test, because failed and no_switch, which change it, both set a reason as
// well.
bool Report::empty() const {
  return settled_.empty() && players_.empty() && players_counted_ == 0 && reason_.empty();
}

void Report::settled_close(bool finished) {
  settled_ = finished ? "finished a period close that a stopped run had committed"
                      : "took away a period close that a stopped run had not committed";
}

// Asking has an effect: a refusal counts the player. Call it once for each line, and add exactly
// one line when it returns true, or the total goes wrong.
bool Report::room_for_player_line() {
  if (static_cast<int>(players_.size()) < players_named)
    return true;
  ++players_counted_;
  return false;
}

// A line past the named ones is only counted, and never made: an index of
// many ids without records must not cost a description of each.
void Report::passed_over(const Text& id, const Error& error, bool scored, const DosPaths& paths) {
  if (room_for_player_line()) {
    players_.push_back((scored ? "player " + shown_text(id) + " scored but not reset: "
                               : "passed over player " + shown_text(id) + ": ") +
                       describe(error, paths));
  }
}

void Report::dropped_id(long number, const Text& id) {
  if (room_for_player_line()) {
    players_.push_back("left out line " + std::to_string(number) + " of the listing, \"" +
                       shown_text(id) + "\": a DOS file name cannot hold it");
  }
}

void Report::owner_not_kept(const Text& dos_name, const std::string& owner) {
  if (!room_for_player_line())
    return;
  const std::string file = DosPaths::split_last(dos_name).name;
  // A record's file name yields the player's id; a file of another kind is reported under its own
  // name.
  const FileName name = parse_file_name(file);
  players_.push_back((name.kind == FileKind::record ? "player " + shown_text(name.id) : file) +
                     ": owner " + owner + " not kept");
}

void Report::refused_line(long number, const Text& line, const std::string& refusal) {
  if (room_for_player_line()) {
    players_.push_back("passed over line " + std::to_string(number) + " of the index, \"" +
                       shown_text(line) + "\": " + refusal);
  }
}

void Report::failed(const Error& error, const DosPaths& paths) {
  // Status and reason change together, so a failure after no_switch replaces both.
  status_ = status_failed;
  reason_ = describe(error, paths);
}

void Report::no_switch(const std::vector<std::string>& arguments) {
  status_ = status_no_switch;
  // A tail as long as a line is shown by its start.
  std::string tail;
  for (const std::string& argument : arguments)
    tail += (tail.empty() ? "" : " ") + argument;
  tail = shown_text(tail);
  // The list is tested and not the tail, so a single empty argument is still quoted as "" and not
  // reported as missing.
  reason_ = (arguments.empty() ? std::string("no switch given") : "\"" + tail + "\" is no switch") +
            "; the switches are /?, /R, /U, /N and /B";
}

void Report::line(std::string& out, const std::string& text) const {
  out += speaker_ + ": " + text + "\n";
}

std::string Report::text() const {
  std::string out;
  if (!settled_.empty())
    line(out, settled_);
  for (const std::string& player : players_)
    line(out, player);
  // With 53 player lines the first 50 stand above and this one reads "and 3 more players passed
  // over".
  if (players_counted_ > 0) {
    line(out, "and " + std::to_string(players_counted_) + " more player" +
                  (players_counted_ == 1 ? "" : "s") + " passed over");
  }
  if (!reason_.empty())
    line(out, reason_);
  return out;
}

}  // namespace quibol
