#include "run/report.h"

#include "base/cp437.h"
#include "base/file_names.h"
#include "host/file_system.h"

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

// How the texts of a line are written: those of code page 437 (DOS paths,
// ids, the program's words about them) and the host's (host paths).
struct TextsIn {
  std::string (*dos)(const std::string&);
  std::string (*host)(const std::string&);
};

// What the sysop may look at next.
std::string hint(const Error& error, const DosPaths& paths, const TextsIn& in) {
  // A drive letter whose host directory is not there.
  if (error.kind() == ErrorKind::path_not_found || error.kind() == ErrorKind::file_not_found) {
    if (const auto drive = paths.unmapped_drive(error.dos_path().text()))
      return "; " + in.host(*drive);
  }
  return error.advice().empty() ? "" : "; " + in.dos(error.advice());
}

std::string described(const Error& error, const DosPaths& paths, const TextsIn& in) {
  std::string text;
  if (!error.context().empty())
    text += in.dos(error.context()) + ": ";
  if (!error.action().empty()) {
    text += "cannot " + error.action();
    const std::string host =
        error.host_path().empty() ? "" : paths.full_path(error.host_path().text());
    if (!error.dos_path().empty()) {
      text += " " + in.dos(error.dos_path().text());
      if (!host.empty())
        text += " (" + in.host(host) + ")";
    } else if (!host.empty()) {
      text += " " + in.host(host);
    }
    text += ": ";
  }
  text += in.dos(error.reason().empty() ? reason_of_kind(error) : error.reason());
  return text + hint(error, paths, in);
}

// A text of code page 437 in a line: its control bytes as \xHH, so that one
// line stays one line, then in the report's form.
std::string dos_line_text(const std::string& text) {
  return dos_text_in_report(escaped_controls(text));
}

std::string dos_utf8_text(const std::string& text) {
  return cp437_to_utf8(escaped_controls(text));
}

// The report's own form of a text of code page 437 that a line quotes.
std::string quoted(const Text& text) {
  return dos_line_text(shown_text(text));
}

}  // namespace

std::string shown_text(const Text& text) {
  constexpr std::size_t shown = 60;
  const std::string out = escaped_controls(text.substr(0, shown + 1));
  return out.size() > shown ? out.substr(0, shown) + "..." : out;
}

std::string describe(const Error& error, const DosPaths& paths) {
  return described(error, paths, {dos_line_text, host_text_in_report});
}

std::string describe_in_utf8(const Error& error, const DosPaths& paths) {
  return escaped_unless_utf8(described(error, paths, {dos_utf8_text, host_text_in_utf8}));
}

bool Report::empty() const {
  return recovered_.empty() && players_.empty() && players_counted_ == 0 && reason_.empty();
}

void Report::recovered_close(bool finished) {
  recovered_ = finished ? "finished a period close that a stopped run had committed"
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
    players_.push_back((scored ? "player " + quoted(id) + " scored but not reset: "
                               : "passed over player " + quoted(id) + ": ") +
                       describe(error, paths));
  }
}

void Report::dropped_id(long number, const Text& id) {
  if (room_for_player_line()) {
    players_.push_back("left out line " + std::to_string(number) + " of the listing, \"" +
                       quoted(id) + "\": a DOS file name cannot hold it");
  }
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t n = 0; n < items.size(); ++n) {
    if (n > 0)
      text += n + 1 == items.size() ? " and " : ", ";
    text += items[n];
  }
  return text;
}

}  // namespace

void Report::shared_dos_name(const std::vector<std::string>& host_names,
                             const std::vector<Text>& shown) {
  if (!room_for_player_line())
    return;
  std::vector<std::string> hosts;
  for (const std::string& name : host_names)
    hosts.push_back(host_text_in_report(name));
  std::vector<std::string> dos;
  for (const Text& name : shown)
    dos.push_back(dos_text_in_report(name));
  players_.push_back(listed(hosts) + " are one name to DOS, which finds only one of them: the " +
                     "index names them as DIR shows them, " + listed(dos));
}

void Report::owner_not_kept(const Text& dos_name, const std::string& owner) {
  if (!room_for_player_line())
    return;
  const std::string file = DosPaths::split_last(dos_name).name;
  const FileName name = parse_file_name(file);
  players_.push_back((name.kind == FileKind::record ? "player " + quoted(name.id) : quoted(file)) +
                     ": owner " + host_text_in_report(owner) + " not kept");
}

void Report::refused_line(long number, const Text& line, const std::string& refusal) {
  if (room_for_player_line()) {
    players_.push_back("passed over line " + std::to_string(number) + " of the index, \"" +
                       quoted(line) + "\": " + refusal);
  }
}

void Report::failed(const Error& error, const DosPaths& paths) {
  reason_ = describe(error, paths);
}

void Report::no_switch(const std::vector<std::string>& arguments) {
  // A tail as long as a line is shown by its start.
  std::string tail;
  for (const std::string& argument : arguments)
    tail += (tail.empty() ? "" : " ") + argument;
  tail = host_text_in_report(shown_text(tail));
  reason_ = (arguments.empty() ? std::string("no switch given") : "\"" + tail + "\" is no switch") +
            "; the switches are /?, /R, /U, /N and /B";
}

void Report::line(std::string& out, const std::string& text) const {
  out += speaker_ + ": " + text + "\n";
}

std::string Report::text() const {
  std::string out;
  if (!recovered_.empty())
    line(out, recovered_);
  for (const std::string& player : players_)
    line(out, player);
  if (players_counted_ > 0) {
    line(out, "and " + std::to_string(players_counted_) + " more player" +
                  (players_counted_ == 1 ? "" : "s") + " passed over");
  }
  if (!reason_.empty())
    line(out, reason_);
  return out;
}

}  // namespace quibol
