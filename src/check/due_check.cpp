#include "check/due_check.h"

#include "base/error.h"
#include "check/check_parts.h"
#include "config/config.h"
#include "textio/board_paths.h"
#include "textio/text_files.h"

namespace quibol {

namespace {

constexpr std::int64_t minute = 60;
constexpr std::int64_t hour = 60 * minute;
constexpr std::int64_t day = 24 * hour;

std::string counted(std::int64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// "3 days and 2 hours", "5 hours and 12 minutes", "12 minutes".
std::string span_in_words(std::int64_t seconds) {
  if (seconds >= day) {
    const std::int64_t hours = seconds % day / hour;
    return counted(seconds / day, "day") + (hours > 0 ? " and " + counted(hours, "hour") : "");
  }
  if (seconds >= hour) {
    const std::int64_t minutes = seconds % hour / minute;
    return counted(seconds / hour, "hour") +
           (minutes > 0 ? " and " + counted(minutes, "minute") : "");
  }
  return seconds >= minute ? counted(seconds / minute, "minute") : "less than a minute";
}

std::string game_of(const Text& period) {
  return period == "W" ? "a weekly game" : "a monthly game";
}

}  // namespace

std::optional<std::int64_t> least_time_between_closes(const Text& period) {
  if (period == "W")
    return 6 * day;
  if (period == "M")
    return 27 * day;
  return std::nullopt;
}

DueAnswer close_due(const Text& period, const std::optional<ClosedPeriod>& last, std::int64_t now,
                    Clock& clock) {
  if (!last)
    return {true, "A close is due: QUIBOL.HIS holds no close yet."};
  const std::optional<std::int64_t> least = least_time_between_closes(period);
  if (!least) {
    return {true,
            "A close is due: a game of period " + period + " has no shortest time between closes."};
  }
  const std::int64_t then = seconds_since_epoch(last->when);
  const std::string when = "the last close, on " + history_time_text(last->when);
  if (then > now + day) {
    return {true, "A close is due: " + when + ", lies " + span_in_words(then - now) +
                      " after this machine's time, whose clock was wrong then or is wrong now."};
  }
  const std::int64_t age = now > then ? now - then : 0;
  const std::string since = when + ", was " + span_in_words(age) + " ago, and " + game_of(period) +
                            " closes again after " + std::to_string(*least / day) + " days";
  if (age >= *least)
    return {true, "A close is due: " + since + "."};
  return {false, "No close is due: " + since + ", from " +
                     history_time_text(clock.local_time(then + *least)) + "."};
}

DueAnswer check_due(FileSystem& fs, ProcessEnvironment& processes, Clock& clock) {
  TextFiles files(fs, DosPaths(fs, processes));
  const Config config = read_config(files, 6);
  const BoardPaths paths(files, DosPath(config.data_directory));
  if (type_of(fs, paths.host_directory().text()) != EntryType::directory) {
    raise(Error(ErrorKind::path_not_found)
              .doing("look at", paths.host_directory())
              .named(paths.data_directory())
              .because("no such directory"));
  }
  std::optional<ClosedPeriod> last;
  std::optional<InputFile> history;
  try {
    history.emplace(files.open_input(paths.history()));
  } catch (const Error& error) {
    if (error.kind() != ErrorKind::file_not_found)
      throw;
  }
  if (history)
    last = history_of(*history, 0, [](long) {}).last;
  return close_due(config.period, last, clock.now(), clock);
}

}  // namespace quibol
