#include "run/report.h"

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
  const std::string& dos = error.dos_path();
  // A drive letter whose host directory is not there.
  if (error.kind() == ErrorKind::path_not_found || error.kind() == ErrorKind::file_not_found) {
    if (const auto drive = paths.unmapped_drive(dos))
      return "; " + *drive;
  }
  if (error.kind() != ErrorKind::file_not_found)
    return "";
  if (dos.ends_with("QUIBOL.IDX"))
    return "; no caller has played yet?";
  if (dos == "QUIBOL.CFG")
    return "; is this the Wildcat home directory?";
  return "";
}

}  // namespace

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

bool Report::empty() const {
  return settled_.empty() && players_.empty() && players_counted_ == 0 && reason_.empty();
}

void Report::settled_close(bool finished) {
  settled_ = finished ? "finished a period close that a stopped run had committed"
                      : "took away a period close that a stopped run had not committed";
}

void Report::passed_over(const Text& id, const Error& error, bool scored, const DosPaths& paths) {
  if (static_cast<int>(players_.size()) == players_named) {
    ++players_counted_;
    return;
  }
  players_.push_back(
      (scored ? "player " + id + " scored but not reset: " : "passed over player " + id + ": ") +
      describe(error, paths));
}

void Report::failed(const Error& error, const DosPaths& paths) {
  status_ = status_failed;
  reason_ = describe(error, paths);
}

void Report::no_switch(const std::vector<std::string>& arguments) {
  status_ = status_no_switch;
  // A tail as long as a line is shown by its start.
  constexpr std::size_t shown = 60;
  std::string tail;
  for (const std::string& argument : arguments)
    tail += (tail.empty() ? "" : " ") + argument;
  if (tail.size() > shown)
    tail = tail.substr(0, shown) + "...";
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
  if (players_counted_ > 0) {
    line(out, "and " + std::to_string(players_counted_) + " more player" +
                  (players_counted_ == 1 ? "" : "s") + " passed over");
  }
  if (!reason_.empty())
    line(out, reason_);
  return out;
}

}  // namespace quibol
