#include "check/board_check.h"

#include <algorithm>
#include <unordered_set>

#include "base/cp437.h"
#include "base/error.h"
#include "base/file_names.h"
#include "base/sorted_find.h"
#include "base/upper_case.h"
#include "ops/close_transaction.h"
#include "ops/scoring.h"
#include "players/listing.h"
#include "players/player_index.h"
#include "players/record.h"
#include "run/report.h"
#include "textio/board_paths.h"
#include "textio/dos_path.h"
#include "textio/text_files.h"

namespace quibol {

namespace {

// What the operations read of QUIBOL.CFG: /R and /B six lines, /U three.
constexpr int close_config_lines = 6;

constexpr std::size_t date_length = 10;

// What keeps the next /R from closing the period the standings are of: it
// ends on QUIBOL.CFG or on the index, it abandons the close, or it finishes
// the close a stopped run committed and closes nothing more.
bool stops_the_close(FindingKind kind) {
  switch (kind) {
    case FindingKind::config_short:
    case FindingKind::index_missing:
    case FindingKind::index_unreadable:
    case FindingKind::close_abandoned:
    case FindingKind::interrupted_close:
      return true;
    default:
      return false;
  }
}

// Whether `who` may make files in a directory of this owner, as the kernel
// judges it: the superuser may in any directory, whatever its bits, for
// the read-only rule of may_write is one of files.
bool may_write_in(const FileOwner& directory, const Identity& who) {
  return who.user == 0 || may_write(directory, who);
}

class Look {
 public:
  Look(FileSystem& fs, ProcessEnvironment& processes, const CheckScope& scope)
      : fs_(fs), processes_(processes), files_(fs, DosPaths(fs, processes)), scope_(scope) {}

  BoardCheck run() {
    read_configuration();
    board_paths_.emplace(files_, DosPath(data()));
    const std::string home = board_paths_->home().text();
    board_.data_host = board_paths_->host_directory().text();
    if (type_of(fs_, board_.data_host) != EntryType::directory) {
      raise(Error(ErrorKind::path_not_found)
                .doing("look at", HostPath(board_.data_host))
                .named(DosPath(data()))
                .because("no such directory"));
    }
    runs_as_ = processes_.running_identity();
    owner_ = processes_.identity_of_owner_of(home);
    scan_data_directory();
    scan_home(home);
    walk_index();
    award();
    look_at_bulletin();
    look_at_winner_status();
    return std::move(board_);
  }

 private:
  const Text& data() const { return board_.config.data_directory; }

  void find(FindingKind kind, Subject subject, std::string reason, std::string advice) {
    if (stops_the_close(kind))
      board_.closes_period = false;
    board_.findings.push_back({kind, std::move(subject), std::move(reason), std::move(advice)});
  }

  static Subject about_file(Text name) { return {{}, 0, std::move(name)}; }
  static Subject player(const IndexLine& line) { return {line.id, line.number, {}}; }

  std::string reason_of(const Error& error) const {
    return describe_in_utf8(error, files_.paths());
  }

  // As many of the six value lines as there are; none is no board at all.
  void read_configuration() {
    for (int lines = close_config_lines;; --lines) {
      try {
        board_.config = read_config(files_, lines);
        board_.config_lines = lines;
        break;
      } catch (const Error& error) {
        if (error.kind() != ErrorKind::input_past_end || lines == 1)
          throw;
      }
    }
    if (board_.config_lines < close_config_lines) {
      find(FindingKind::config_short, about_file(config_file_name),
           "it has " + std::to_string(board_.config_lines) +
               " of the 6 value lines that /R and /B read: both end on its message",
           "run quibol /U to write it anew");
    }
    if (!listing_commands_fit(DosPath(data()))) {
      find(FindingKind::path_too_long, about_file(data()),
           "the data directory makes the commands of /U longer than the 124 characters the "
           "command interpreter takes: /U refuses it",
           "move the data directory to a shorter path");
    }
  }

  // Whether a file the game writes is one that the home's owner, whom the
  // game runs as, can write; and a file of another user that he can.
  void judge_owner(const Subject& subject, const FileOwner& owner, bool directory = false) {
    if (!(directory ? may_write_in(owner, owner_) : may_write(owner, owner_))) {
      find(FindingKind::owner_cannot_write, subject,
           "the owner of the Wildcat home cannot write it, so neither can the game",
           "give it to the board's user (chown) or let him write it (chmod)");
    } else if (owner.user >= 0 && owner.user != owner_.user) {
      board_.other_owners.push_back(
          {subject.file.empty() ? record_file_name(subject.id) : subject.file,
           processes_.user_name(owner.user)});
    }
  }

  void scan_data_directory() {
    bool journal = false;
    long staged = 0;
    // The directory is read once: every record is found among its names.
    std::vector<std::string> leftovers;
    for (const std::string& name : files_.paths().names_in(board_.data_host)) {
      const FileName file = parse_file_name(name);
      switch (file.kind) {
        case FileKind::record:
          ++board_.records_found;
          records_.push_back(fold_case(file.id));
          break;
        case FileKind::lock: {
          const Text shown = dos_spelling_of(name);
          find(FindingKind::lock_present, about_file(shown),
               "a run of QUIBOL is under way, or one was stopped",
               "if none is under way, the next run removes it");
          judge_lock(board_.data_host + name, shown);
          break;
        }
        case FileKind::journal:
          journal = true;
          break;
        case FileKind::staged:
          ++staged;
          break;
        case FileKind::temporary:
        case FileKind::spare:
          leftovers.push_back(dos_spelling_of(name));
          break;
        case FileKind::bulletin:
          board_.bulletin_present = true;
          break;
        case FileKind::winner_status:
          board_.winner_status_present = true;
          break;
        case FileKind::config:
        case FileKind::index:
        case FileKind::listing:
        case FileKind::players_list:
        case FileKind::other:
          break;
      }
    }
    // Taken from the names in their order, the ids are in order but where a
    // name holds a sign before the point of ".DAT" or is not spelt in
    // capitals.
    if (!std::is_sorted(records_.begin(), records_.end()))
      std::sort(records_.begin(), records_.end());
    indexed_.assign(records_.size(), false);
    std::sort(leftovers.begin(), leftovers.end());
    for (const Text& leftover : leftovers) {
      find(FindingKind::leftover, about_file(leftover), "a run that was stopped left it behind",
           "the next run that clears up after a stopped one removes it");
    }
    if (journal && commits_a_close()) {
      find(FindingKind::interrupted_close, about_file(journal_file_name),
           "a period close was committed by a run that was stopped: the next run (/R, /U or /B) "
           "finishes it, and that /R closes nothing more",
           "run quibol /B before the nodes come back up");
    } else if (staged > 0) {
      find(FindingKind::staged_leftovers, about_file(data()),
           std::to_string(staged) + " staged file" + (staged == 1 ? "" : "s") +
               " of a period close that never committed",
           "the next run (/R, /U or /B) removes them");
    }
    if (const std::optional<FileStatus> status = fs_.status(board_.data_host)) {
      if (!may_write_in(status->owner, runs_as_)) {
        find(FindingKind::close_abandoned, about_file(data()),
             "this user cannot make the staged files of a close in the data directory: /R "
             "abandons the close",
             "let the board's user write the data directory");
      }
      judge_owner(about_file(data()), status->owner, true);
    }
  }

  // A file named as the journal is the journal of a committed close only
  // where the runs read it so; another they take no notice of, and one they
  // cannot read ends them.
  bool commits_a_close() {
    try {
      if (holds_committed_close(fs_, HostPath(board_.data_host)))
        return true;
      find(FindingKind::leftover, about_file(journal_file_name),
           "it is named as the journal of a close but is none: the runs take no notice of it, "
           "and the next close replaces it",
           "remove it");
    } catch (const Error& error) {
      find(FindingKind::close_abandoned, about_file(journal_file_name),
           reason_of(error) + ": every run of QUIBOL that reads QUIBOL.CFG ends on it",
           "remove it, if no run of QUIBOL is under way");
    }
    return false;
  }

  // Every run opens the lock for writing, never through a link, before it
  // takes it: one that is no file, or one this user may not write, ends the
  // run, stopped or not.
  void judge_lock(const std::string& host_path, const Text& shown) {
    const std::optional<FileStatus> status = fs_.status(host_path);
    if (status && !status->link && status->type == EntryType::file &&
        may_write(status->owner, runs_as_))
      return;
    find(FindingKind::close_abandoned, about_file(shown),
         "this user cannot open it to take the lock: /R ends on it, as every run of QUIBOL does",
         "remove it, if no run of QUIBOL is under way");
  }

  void scan_home(const std::string& home) {
    fs_.list(home, Listing::names, [&](const DirEntry& entry) {
      const std::string& name = entry.name;
      if (is_leftover(parse_file_name(name).kind)) {
        find(FindingKind::leftover, about_file(dos_spelling_of(name)),
             "a run that was stopped left it behind in the Wildcat home",
             "the next run that clears up after a stopped one removes it");
      }
    });
  }

  // A player /R would pass over, or whose failure would abandon the close.
  void record_failed(const IndexLine& line, const Error& error) {
    if (!passes_over(error)) {
      find(FindingKind::close_abandoned, player(line),
           reason_of(error) + ": a failure of the system is no player's, and /R abandons the close",
           "mend the disk or the directory, then check again");
      return;
    }
    ++board_.passed_over;
    if (!fs_.status(files_.host_path(DosPath(data()) + record_file_name(line.id)).text())) {
      find(FindingKind::no_record, player(line), "the index names it, but it has no record",
           "run quibol /U to rebuild the index, or leave it: /R passes it over");
    } else {
      find(FindingKind::passed_over, player(line), reason_of(error) + ": /R passes it over",
           "mend or remove the record");
    }
  }

  static bool ahead(std::int16_t score, const Standing& other) { return score > other.score; }

  // Where the player stands among the first `top`: by score, ties to the one
  // listed first. Every player is kept in index order when all are ranked,
  // and sorted once at the end.
  void rank(const Text& id, std::int16_t score, const std::vector<Text>& values) {
    ++board_.ranked;
    auto& kept = board_.standings;
    auto at = kept.end();
    if (!scope_.all) {
      at = std::upper_bound(kept.begin(), kept.end(), score, ahead);
      if (static_cast<std::size_t>(at - kept.begin()) >= scope_.top)
        return;
    }
    Standing standing{0,     id, values[field::name],       values[field::alias],
                      score, {}, values[field::banked_time]};
    std::copy(values.begin() + field::one_match, values.begin() + field::six_matches + 1,
              standing.matches.begin());
    kept.insert(at, std::move(standing));
    if (!scope_.all && kept.size() > scope_.top)
      kept.pop_back();
  }

  void score(const IndexLine& line, const RecordRead& record) {
    const std::vector<Text>& values = record.values;
    std::int16_t points = 0;
    try {
      points = score_of(values);
    } catch (const Error& error) {
      ++board_.passed_over;
      find(FindingKind::passed_over, player(line), reason_of(error) + ": /R passes it over",
           "mend its match counters");
      return;
    }
    ++board_.scored;
    if (race_.enter(line.id, points, values)) {
      leader_ = Winner{line.id, values[field::name], points, values[field::banked_time], {}};
      leader_writable_ = may_write(record.owner, runs_as_);
    }
    rank(line.id, points, values);
    if (!may_write(record.owner, runs_as_)) {
      find(FindingKind::not_reset, player(line),
           "this user may not write its record: /R scores it but does not reset it",
           "let the board's user write the record");
    }
    judge_owner(player(line), record.owner);
  }

  void look_at(const IndexLine& line) {
    RecordRead& record = record_;
    try {
      look_at_record(files_, board_paths_->record(line.id), record);
    } catch (const Error& error) {
      record_failed(line, error);
      return;
    }
    if (record.values.size() == legacy_record_values) {
      ++board_.passed_over;
      find(FindingKind::needs_upgrade, player(line),
           "its record has the 13 lines of version 1.4: /R passes it over and /B stops there",
           "run quibol /U to convert it");
    } else if (record.values.size() < record_values) {
      ++board_.passed_over;
      find(FindingKind::passed_over, player(line),
           "its record has " + std::to_string(record.values.size()) +
               " lines, too few: /R passes it over",
           "mend or remove the record");
    } else {
      score(line, record);
    }
  }

  void walk_index() {
    std::optional<IndexReader> index;
    try {
      index.emplace(open_index(files_, *board_paths_));
    } catch (const Error& error) {
      find(error.kind() == ErrorKind::file_not_found ? FindingKind::index_missing
                                                     : FindingKind::index_unreadable,
           about_file(join(data(), index_file_name)),
           reason_of(error) + ": /R ends on it and closes nothing", "run quibol /U to rebuild it");
      return;
    }
    judge_owner(about_file(index_file_name), index->owner());
    for (;;) {
      std::optional<IndexLine> line;
      try {
        line = index->next_player_id();
      } catch (const Error& error) {
        find(FindingKind::index_unreadable, about_file(join(data(), index_file_name)),
             reason_of(error) + ": /R abandons the close", "mend the index, or run quibol /U");
        break;
      }
      if (!line)
        break;
      if (!line->refusal.empty()) {
        ++board_.passed_over;
        find(FindingKind::refused_line, player(*line), line->refusal + ": /R passes it over",
             "mend the index, or run quibol /U");
        continue;
      }
      if (!first_listing(fold_case(line->id))) {
        find(FindingKind::duplicate_id, player(*line), "listed again: /R closes the player twice",
             "run quibol /U to rebuild the index");
        continue;
      }
      ++board_.indexed_ids;
      look_at(*line);
    }
    index.reset();
    if (scope_.all) {
      std::stable_sort(board_.standings.begin(), board_.standings.end(),
                       [](const Standing& a, const Standing& b) { return ahead(a.score, b); });
    }
    for (std::size_t n = 0; n < board_.standings.size(); ++n)
      board_.standings[n].rank = static_cast<long>(n + 1);
    for (std::size_t n = 0; n < records_.size(); ++n) {
      if (!indexed_[n]) {
        find(FindingKind::unindexed_record, about_file(record_file_name(records_[n])),
             "the index does not name it: /R never closes it",
             "run quibol /U to rebuild the index");
      }
    }
  }

  // Whether the index names the id (folded) for the first time. A record's
  // id is marked among the records, found by a search near the one before
  // when the index is in the order of the names; the others are kept apart.
  bool first_listing(const Text& id) {
    // The record after the one the index named last is tried first.
    std::size_t at = sorted_find(records_, next_record_, id);
    if (at == records_.size())
      return other_ids_.insert(id).second;
    if (indexed_[at])
      return false;
    // Records whose names fold alike have the one id: the index names each.
    for (; at < records_.size() && records_[at] == id; ++at)
      indexed_[at] = true;
    next_record_ = at;
    return true;
  }

  void award() {
    if (!race_.has_winner())
      return;
    Winner winner = leader_;
    try {
      winner.awarded_time = new_banked_time(winner.banked_time, board_.config.bulk_time);
    } catch (const Error& error) {
      find(FindingKind::close_abandoned, {winner.id, 0, {}},
           reason_of(error) + ": the award would overflow, and /R abandons the close",
           "lower the winner's Banked Time or the bulk time (line 5 of QUIBOL.CFG)");
    }
    if (!leader_writable_) {
      find(FindingKind::close_abandoned, {winner.id, 0, {}},
           "the winner's record cannot take the award: /R abandons the close",
           "let the board's user write the record");
    }
    board_.winner = std::move(winner);
  }

  // The bulletin /R replaces: the date of its title, and whether it can be
  // replaced at all.
  void look_at_bulletin() {
    if (!board_.bulletin_present)
      return;
    const Text path = join(data(), bulletin_file_name);
    try {
      InputFile bulletin = files_.open_input(board_paths_->bulletin());
      if (!may_write(bulletin.owner(), runs_as_)) {
        find(FindingKind::close_abandoned, about_file(path),
             "this user may not replace the bulletin: /R abandons the close",
             "let the board's user write it");
      }
      if (!bulletin.at_end()) {
        const Text title = bulletin.read_whole_line().text;
        const std::size_t ending = title.find("Ending ");
        if (ending != Text::npos)
          board_.bulletin_date = title.substr(ending + 7, date_length);
      }
    } catch (const Error& error) {
      find(FindingKind::close_abandoned, about_file(path),
           reason_of(error) + ": /R cannot replace it and abandons the close",
           "make QUIBOL.BUL a file of its own");
    }
  }

  void look_at_winner_status() {
    const Text path = join(data(), winner_status_file_name);
    if (!board_.winner_status_present) {
      find(FindingKind::winner_status_missing, about_file(path),
           "the game reads it, and it is not there", "run quibol /U (or /N) to write it");
      return;
    }
    if (const std::optional<FileStatus> status =
            fs_.status(board_paths_->winner_status().host.text()))
      judge_owner(about_file(winner_status_file_name), status->owner);
  }

  FileSystem& fs_;
  ProcessEnvironment& processes_;
  TextFiles files_;
  std::optional<BoardPaths> board_paths_;
  const CheckScope& scope_;
  BoardCheck board_;
  Identity runs_as_;
  Identity owner_;
  std::vector<Text> records_;           // the records' ids, folded, in byte order
  std::vector<bool> indexed_;           // whether the index names each of them
  std::unordered_set<Text> other_ids_;  // the index's ids that name none of them
  std::size_t next_record_ = 0;         // the record after the one named last
  RecordRead record_;                   // the record looked at, its room used for the next
  LeaderRace race_;
  Winner leader_;
  bool leader_writable_ = true;
};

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
    case FindingKind::passed_over:
      return "passed_over";
    case FindingKind::needs_upgrade:
      return "needs_upgrade";
    case FindingKind::not_reset:
      return "not_reset";
    case FindingKind::close_abandoned:
      return "close_abandoned";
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
  }
  return "unknown";
}

BoardCheck check_board(FileSystem& fs, ProcessEnvironment& processes, const CheckScope& scope) {
  return Look(fs, processes, scope).run();
}

}  // namespace quibol
