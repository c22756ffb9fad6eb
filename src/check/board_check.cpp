#include "check/board_check.h"

#include "base/cp437.h"
#include "base/error.h"
#include "base/file_names.h"
#include "check/check_parts.h"
#include "ops/bulletin.h"
#include "players/listing.h"
#include "textio/board_paths.h"
#include "textio/dos_path.h"
#include "textio/text_files.h"

namespace quibol {

namespace {

// What the operations read of QUIBOL.CFG: /R and /B six lines, /U three.
constexpr int close_config_lines = 6;

constexpr std::size_t date_length = 10;
// The title line of a bulletin, with its date, is shorter than this.
constexpr std::size_t title_bytes = 128;

class BoardChecker {
 public:
  BoardChecker(FileSystem& fs, ProcessEnvironment& processes, Clock& clock, const CheckScope& scope)
      : fs_(fs),
        processes_(processes),
        clock_(clock),
        scope_(scope),
        files_(fs, DosPaths(fs, processes)),
        findings_(board_) {}

  BoardCheck run() {
    read_configuration();
    const BoardPaths paths(files_, DosPath(board_.config.data_directory));
    if (type_of(fs_, paths.host_directory().text()) != EntryType::directory) {
      raise(Error(ErrorKind::path_not_found)
                .doing("look at", paths.host_directory())
                .named(paths.data_directory())
                .because("no such directory"));
    }
    board_.data_host = fs_.full_path(paths.host_directory().text());
    // Every record is opened there, and the index and the bulletin too.
    fs_.keep_directory_open(paths.host_directory().text());
    const std::vector<std::string>& names = files_.paths().names_in(paths.host_directory().text());
    std::vector<FileKind> kinds;
    kinds.reserve(names.size());
    for (const std::string& name : names)
      kinds.push_back(parse_file_name(name).kind);
    CheckContext context{fs_,
                         processes_,
                         files_,
                         paths,
                         processes_.running_identity(),
                         processes_.identity_of_owner_of(paths.home().text()),
                         board_,
                         findings_,
                         names,
                         kinds};
    config_findings(context);
    check_run_leftovers(context, board_.config_lines);
    const std::optional<Leading> leading = walk_index(context, scope_);
    award(context, leading);
    make_next_bulletin(context, leading);
    look_at_bulletin(context);
    read_history(context, scope_.history);
    look_at_winner_status(context);
    return std::move(board_);
  }

 private:
  void read_configuration();
  void config_findings(CheckContext& context);
  void award(CheckContext& context, const std::optional<Leading>& leading);
  void make_next_bulletin(CheckContext& context, const std::optional<Leading>& leading);
  void look_at_bulletin(CheckContext& context);
  void look_at_winner_status(CheckContext& context);

  FileSystem& fs_;
  ProcessEnvironment& processes_;
  Clock& clock_;
  const CheckScope& scope_;
  TextFiles files_;
  BoardCheck board_;
  FindingList findings_;
};

// As many of the six value lines as there are; none is no board at all.
void BoardChecker::read_configuration() {
  for (int lines = close_config_lines;; --lines) {
    try {
      board_.config = read_config(files_, lines);
      board_.config_lines = lines;
      return;
    } catch (const Error& error) {
      if (error.kind() != ErrorKind::input_past_end || lines == 1)
        throw;
    }
  }
}

void BoardChecker::config_findings(CheckContext& context) {
  const NamedPath config = config_path(files_);
  if (board_.config_lines < close_config_lines) {
    findings_.add(FindingKind::config_short, true, [&] {
      return Words{context.about(config),
                   "it has " + std::to_string(board_.config_lines) +
                       " of the 6 value lines that /R and /B read: both end on its message",
                   "write it anew: " + std::string(upgrade_changes)};
    });
  }
  const DosPath& data = context.paths.data_directory();
  if (!listing_commands_fit(data)) {
    findings_.add(FindingKind::path_too_long, false, [&] {
      return Words{context.about({data, context.paths.host_directory()}),
                   "the data directory makes the commands of /U longer than the 124 characters "
                   "the command interpreter takes: /U refuses it",
                   "move the data directory to a shorter path"};
    });
  }
}

void BoardChecker::award(CheckContext& context, const std::optional<Leading>& leading) {
  if (!leading)
    return;
  Winner winner = leading->winner;
  const auto player = [&] { return context.about_player(winner.id, 0); };
  try {
    winner.awarded_time = new_banked_time(winner.banked_time, board_.config.bulk_time);
  } catch (const Error& error) {
    findings_.add(FindingKind::close_abandoned, true, [&] {
      return Words{
          player(),
          context.reason_of(error) + ": the award would overflow, and /R abandons the close",
          "lower the winner's Banked Time or the bulk time (line 5 of QUIBOL.CFG)"};
    });
  }
  if (leading->refusal) {
    findings_.add(FindingKind::close_abandoned, true, [&] {
      return Words{player(),
                   context.reason_of(*leading->refusal) +
                       ": the winner's record cannot take the award, and /R abandons the close",
                   "let the board's user write the record"};
    });
  }
  board_.winner = std::move(winner);
}

// The bulletin the next close writes, with the close's own writer, so that
// a line it cannot write is foreseen as the close meets it.
void BoardChecker::make_next_bulletin(CheckContext& context,
                                      const std::optional<Leading>& leading) {
  const Config& config = board_.config;
  TextInMemory bulletin;
  try {
    if (leading) {
      write_winner_bulletin(
          bulletin, {config.period, date_text(clock_.today()), config.bulk_time,
                     leading->winner.name, leading->leader.score_text, leading->leader.statistics});
    } else {
      write_no_winner_bulletin(bulletin, config.bulk_time);
    }
    board_.next_bulletin = bulletin.bytes();
  } catch (const Error& error) {
    findings_.add(FindingKind::close_abandoned, true, [&] {
      return Words{context.about(context.paths.bulletin()),
                   "a line of the bulletin it writes would be " + context.reason_of(error) +
                       ": /R cannot write it, and abandons the close",
                   "shorten what the line shows: the winner's name (line 1 of his record), or "
                   "the bulk time (line 5 of QUIBOL.CFG)"};
    });
  }
}

// The bulletin the close replaces: the date of its title, and whether it can
// be replaced at all.
void BoardChecker::look_at_bulletin(CheckContext& context) {
  if (!context.holds(FileKind::bulletin))
    return;
  const NamedPath path = context.paths.bulletin();
  const std::optional<FileStatus> status = fs_.status(path.host.text());
  if (!status)
    return;
  board_.bulletin_present = true;
  if (const std::optional<std::string> what = no_file_of_its_own(*status)) {
    findings_.add(FindingKind::refused_file, true, [&] {
      return Words{context.about(path), *what + ": /R cannot replace it, and abandons the close",
                   "make QUIBOL.BUL a file of its own"};
    });
    return;
  }
  std::optional<InputFile> bulletin;
  try {
    bulletin.emplace(files_.open_input(path));
    const std::string first = read_span(bulletin->host_file(), 0, title_bytes);
    const std::string title = first.substr(0, first.find_first_of("\r\n\x1a"));
    const std::size_t ending = title.find("Ending ");
    if (ending != std::string::npos)
      board_.bulletin_date = title.substr(ending + 7, date_length);
  } catch (const Error&) {
    // A bulletin that cannot be read has no date to tell; its replacement
    // is judged all the same.
  }
  if (const std::optional<Error> refusal =
          files_.write_refusal(path, bulletin ? &*bulletin : nullptr)) {
    findings_.add(FindingKind::close_abandoned, true, [&] {
      return Words{context.about(path),
                   context.reason_of(*refusal) + ": /R cannot replace it, and abandons the close",
                   "let the board's user write QUIBOL.BUL"};
    });
  }
}

void BoardChecker::look_at_winner_status(CheckContext& context) {
  const NamedPath path = context.paths.winner_status();
  const std::optional<FileStatus> status =
      context.holds(FileKind::winner_status) ? fs_.status(path.host.text()) : std::nullopt;
  if (!status) {
    findings_.add(FindingKind::winner_status_missing, false, [&] {
      return Words{context.about(path), "the game reads it, and it is not there",
                   "write it anew: quibol /N does, or " + std::string(upgrade_changes)};
    });
    return;
  }
  board_.winner_status_present = true;
  if (const std::optional<std::string> what = no_file_of_its_own(*status)) {
    findings_.add(FindingKind::refused_file, false, [&] {
      return Words{context.about(path),
                   *what +
                       ": /U and /N write WINNER.DAT anew and end on it instead, and the "
                       "game cannot read it; /R never touches it",
                   "make it a file of its own"};
    });
    return;
  }
  context.judge_owner([&] { return context.about(path); }, status->owner,
                      files_.write_refusal(path));
}

}  // namespace

const char* finding_kind_name(FindingKind kind) {
  switch (kind) {
    case FindingKind::config_short:
      return "config_short";
    case FindingKind::path_too_long:
      return "path_too_long";
    case FindingKind::index_missing:
      return "index_missing";
    case FindingKind::index_unreadable:
      return "index_unreadable";
    case FindingKind::refused_line:
      return "refused_line";
    case FindingKind::no_record:
      return "no_record";
    case FindingKind::duplicate_id:
      return "duplicate_id";
    case FindingKind::unindexed_record:
      return "unindexed_record";
    case FindingKind::case_twin:
      return "case_twin";
    case FindingKind::passed_over:
      return "passed_over";
    case FindingKind::needs_upgrade:
      return "needs_upgrade";
    case FindingKind::not_reset:
      return "not_reset";
    case FindingKind::close_abandoned:
      return "close_abandoned";
    case FindingKind::refused_file:
      return "refused_file";
    case FindingKind::owner_cannot_write:
      return "owner_cannot_write";
    case FindingKind::interrupted_close:
      return "interrupted_close";
    case FindingKind::staged_leftovers:
      return "staged_leftovers";
    case FindingKind::lock_present:
      return "lock_present";
    case FindingKind::leftover:
      return "leftover";
    case FindingKind::winner_status_missing:
      return "winner_status_missing";
    case FindingKind::history_line:
      return "history_line";
  }
  return "unknown";
}

int status_of(const BoardCheck& board) {
  if (!board.closes_period)
    return status_no_close;
  return board.findings.empty() ? status_in_order : status_findings;
}

BoardCheck check_board(FileSystem& fs, ProcessEnvironment& processes, Clock& clock,
                       const CheckScope& scope) {
  return BoardChecker(fs, processes, clock, scope).run();
}

}  // namespace quibol
