// The index and the records, as /R takes them (ops/period_close.cpp): each
// line's record found by the names module as /R finds it, read with the
// record reader, scored and raced by the rules of ops/scoring.h, and judged
// for the reset by what the system will say to the run.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "base/cp437.h"
#include "base/file_names.h"
#include "base/sorted_find.h"
#include "base/upper_case.h"
#include "check/check_parts.h"
#include "players/player_index.h"

namespace quibol {

namespace {

// What /R makes of a record of the data directory, by the first index line
// that names it; a later line that names it again meets the same.
enum class Outcome : std::uint8_t { unnamed, scored, not_reset, passed_over, stopped };

constexpr const char* abandons =
    ": a failure of the system is no player's, and /R abandons the close";

bool ahead(std::int16_t score, const Standing& other) {
  return score > other.score;
}

class IndexWalk {
 public:
  IndexWalk(CheckContext& context, const CheckScope& scope)
      : context_(context),
        board_(context.board),
        scope_(scope),
        names_(context.names),
        outcomes_(names_.size(), Outcome::unnamed) {}

  std::optional<Leading> run() {
    std::optional<IndexReader> index = open();
    if (index)
      walk(*index);
    number_the_standings();
    // Without an index every record is unnamed, and that is the one finding.
    look_for_unnamed_records(index.has_value());
    return leading_;
  }

 private:
  FindingList& findings() { return context_.findings; }
  Subject player(const IndexLine& line) const {
    return context_.about_player(line.id, line.number);
  }

  std::optional<IndexReader> open();
  void walk(IndexReader& index);
  void take(const IndexLine& line);
  void again(const IndexLine& line, Outcome outcome);
  Outcome look_at(const IndexLine& line, NamedPath path);
  Outcome unread(const IndexLine& line, const Error& error);
  Outcome score(const IndexLine& line);
  Outcome judge_reset(const IndexLine& line, bool leads);
  void passed_over(FindingKind kind, const IndexLine& line, std::string reason, std::string advice);
  void rank(const Text& id, std::int16_t score, const std::vector<Text>& values);
  void number_the_standings();
  void look_for_unnamed_records(bool indexed);

  CheckContext& context_;
  BoardCheck& board_;
  const CheckScope& scope_;
  const DosPaths::NameSet& names_;  // the data directory's names, in byte order
  std::vector<Outcome> outcomes_;   // of each of them
  std::size_t next_name_ = 0;       // the name after the one found last
  RecordRead record_;               // the record read, its memory kept for the next
  LeaderRace race_;
  std::optional<Leading> leading_;
};

std::optional<IndexReader> IndexWalk::open() {
  try {
    std::optional<IndexReader> index(open_index(context_.files, context_.paths));
    context_.judge_owner([&] { return context_.about(index->path()); }, index->owner(),
                         context_.files.write_refusal(index->path()));
    return index;
  } catch (const Error& error) {
    const bool missing = error.kind() == ErrorKind::file_not_found;
    findings().add(missing ? FindingKind::index_missing : FindingKind::index_unreadable, true, [&] {
      return Words{context_.about(context_.paths.index()),
                   context_.reason_of(error) + ": /R ends on it and closes nothing",
                   missing ? "run quibol /U to build it, if " + std::string(upgrade_changes) +
                                 " is what you want; or put the index back"
                           : std::string("mend the index, or put a copy back")};
    });
    return std::nullopt;
  }
}

void IndexWalk::walk(IndexReader& index) {
  for (;;) {
    std::optional<IndexLine> line;
    try {
      line = index.next_player_id();
    } catch (const Error& error) {
      findings().add(FindingKind::index_unreadable, true, [&] {
        return Words{context_.about(index.path()),
                     context_.reason_of(error) + ": /R abandons the close",
                     "mend the index, or put a copy back"};
      });
      return;
    }
    if (!line)
      return;
    take(*line);
  }
}

void IndexWalk::take(const IndexLine& line) {
  if (!line.refusal.empty()) {
    ++board_.passed_over;
    findings().add(FindingKind::refused_line, false, [&] {
      return Words{{line.id, line.number, {}, {}},
                   line.refusal + ": /R passes it over",
                   "take the line out of the index"};
    });
    return;
  }
  std::optional<NamedPath> path;
  try {
    path = context_.paths.record(line.id);
  } catch (const Error& error) {
    ++board_.indexed_ids;
    unread(line, error);
    return;
  }
  // The record is found as /R finds it, and it is one of the directory's
  // names or none.
  const std::string& host = path->host.text();
  const std::size_t at =
      sorted_find(names_, next_name_, std::string_view(host).substr(host.rfind('/') + 1));
  if (at == names_.size()) {
    ++board_.indexed_ids;
    passed_over(FindingKind::no_record, line, "the index names it, but it has no record",
                "leave it, as /R passes it over, or take its line out of the index");
    return;
  }
  next_name_ = at + 1;
  if (outcomes_[at] != Outcome::unnamed) {
    again(line, outcomes_[at]);
    return;
  }
  ++board_.indexed_ids;
  outcomes_[at] = look_at(line, std::move(*path));
}

// A line that names a record an earlier line named: /R closes it once
// more, and meets what it met the first time.
void IndexWalk::again(const IndexLine& line, Outcome outcome) {
  if (outcome == Outcome::scored)
    ++board_.scored;
  else if (outcome == Outcome::not_reset || outcome == Outcome::passed_over)
    ++board_.passed_over;
  findings().add(FindingKind::duplicate_id, false, [&] {
    return Words{player(line),
                 "an earlier line of the index names the same record: /R closes it twice",
                 "take the line out of the index"};
  });
}

Outcome IndexWalk::look_at(const IndexLine& line, NamedPath path) {
  try {
    look_at_record(context_.files, std::move(path), record_);
  } catch (const Error& error) {
    return unread(line, error);
  }
  const std::size_t values = record_.values.size();
  if (values == legacy_record_values) {
    passed_over(FindingKind::needs_upgrade, line,
                "its record has the 13 lines of version 1.4: /R passes it over and /B stops there",
                "convert it: " + std::string(upgrade_changes) +
                    "; or give it its two last lines, "
                    "Bytes Banked and a 0, by hand");
    return Outcome::passed_over;
  }
  if (values < record_values) {
    passed_over(FindingKind::passed_over, line,
                "its record has " + std::to_string(values) + (values == 1 ? " line" : " lines") +
                    ", too few: /R passes it over",
                "mend or remove the record");
    return Outcome::passed_over;
  }
  return score(line);
}

// A record /R cannot read: it passes the player over, unless the failure
// is the system's.
Outcome IndexWalk::unread(const IndexLine& line, const Error& error) {
  if (!passes_over(error)) {
    findings().add(FindingKind::close_abandoned, true, [&] {
      return Words{player(line), context_.reason_of(error) + abandons,
                   "mend the disk or the directory, then check again"};
    });
    return Outcome::stopped;
  }
  passed_over(FindingKind::passed_over, line, context_.reason_of(error) + ": /R passes it over",
              "mend or remove the record");
  return Outcome::passed_over;
}

void IndexWalk::passed_over(FindingKind kind, const IndexLine& line, std::string reason,
                            std::string advice) {
  ++board_.passed_over;
  findings().add(kind, false, [&] {
    return Words{player(line), std::move(reason), std::move(advice)};
  });
}

Outcome IndexWalk::score(const IndexLine& line) {
  const std::vector<Text>& values = record_.values;
  std::int16_t points = 0;
  try {
    points = score_of(values);
  } catch (const Error& error) {
    passed_over(FindingKind::passed_over, line, context_.reason_of(error) + ": /R passes it over",
                "mend its match counters");
    return Outcome::passed_over;
  }
  const bool leads = race_.enter(line.id, points, values);
  if (leads) {
    leading_ = Leading{race_.leader(),
                       {line.id, values[field::name], points, values[field::banked_time], {}},
                       std::nullopt};
  }
  rank(line.id, points, values);
  return judge_reset(line, leads);
}

// Whether /R can reset the record it scored: staging it opens the record
// for writing, and the commit renames its new content over it.
Outcome IndexWalk::judge_reset(const IndexLine& line, bool leads) {
  const std::optional<Error>& refusal = record_.write_refusal;
  // Its new content is staged all the same, and the close commits, before
  // the rename over it fails: the committed close then holds every run.
  const bool at_the_commit = refusal && refusal->action() == rename_onto;
  context_.judge_owner([&] { return player(line); }, record_.owner,
                       at_the_commit ? std::nullopt : refusal);
  if (at_the_commit) {
    findings().add(FindingKind::close_abandoned, true, [&] {
      return Words{player(line),
                   context_.reason_of(*refusal) +
                       ": /R commits the close and then cannot put the record's new content in "
                       "place, and every run after it ends on that committed close",
                   "make it a file of the data directory's own (unmount it), then check again"};
    });
    return Outcome::stopped;
  }
  if (!refusal) {
    ++board_.scored;
    return Outcome::scored;
  }
  if (!passes_over(*refusal)) {
    findings().add(FindingKind::close_abandoned, true, [&] {
      return Words{player(line), context_.reason_of(*refusal) + abandons,
                   "let the board's user write the record, then check again"};
    });
    return Outcome::stopped;
  }
  // The leader's record takes the award, if nobody takes the lead from him.
  if (leads)
    leading_->refusal = refusal;
  ++board_.passed_over;
  findings().add(FindingKind::not_reset, false, [&] {
    return Words{player(line), context_.reason_of(*refusal) + ": /R scores it but cannot reset it",
                 "let the board's user write the record"};
  });
  return Outcome::not_reset;
}

// Where the player stands among the first `top`: by score, ties to the one
// listed first. Every player is kept in index order when all are ranked,
// and sorted once at the end.
void IndexWalk::rank(const Text& id, std::int16_t score, const std::vector<Text>& values) {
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

void IndexWalk::number_the_standings() {
  auto& standings = board_.standings;
  if (scope_.all) {
    std::stable_sort(standings.begin(), standings.end(),
                     [](const Standing& a, const Standing& b) { return ahead(a.score, b); });
  }
  for (std::size_t n = 0; n < standings.size(); ++n)
    standings[n].rank = static_cast<long>(n + 1);
}

// The records of the data directory that no line of the index found: a
// record the index does not name, or the twin of one it does, spelt as it
// but for case, which /R never opens since the name is found spelt as the
// index has it.
void IndexWalk::look_for_unnamed_records(bool indexed) {
  std::unordered_map<std::string, std::vector<std::size_t>> unnamed;
  for (std::size_t n = 0; n < names_.size(); ++n) {
    if (context_.kinds[n] != FileKind::record)
      continue;
    ++board_.records_found;
    if (indexed && outcomes_[n] == Outcome::unnamed)
      unnamed[fold_case(dos_spelling_of(names_[n]))].push_back(n);
  }
  if (unnamed.empty())
    return;
  std::vector<std::size_t> twin_of(names_.size(), names_.size());
  for (std::size_t n = 0; n < names_.size(); ++n) {
    if (outcomes_[n] == Outcome::unnamed)
      continue;
    const auto twins = unnamed.find(fold_case(dos_spelling_of(names_[n])));
    if (twins != unnamed.end()) {
      for (const std::size_t twin : twins->second)
        twin_of[twin] = n;
    }
  }
  for (std::size_t n = 0; n < names_.size(); ++n) {
    if (outcomes_[n] != Outcome::unnamed || context_.kinds[n] != FileKind::record)
      continue;
    const bool twin = twin_of[n] < names_.size();
    findings().add(twin ? FindingKind::case_twin : FindingKind::unindexed_record, false, [&] {
      if (twin) {
        return Words{context_.about_data_file(names_[n]),
                     "the index's id finds " + dos_spelling_of(names_[twin_of[n]]) +
                         ", whose name differs from this one's in case alone: no run ever "
                         "closes this one",
                     "make the two one record, and remove this one"};
      }
      return Words{
          context_.about_data_file(names_[n]), "the index does not name it: /R never closes it",
          "add its id to the index; or rebuild the index: " + std::string(upgrade_changes)};
    });
  }
}

}  // namespace

std::optional<Leading> walk_index(CheckContext& context, const CheckScope& scope) {
  return IndexWalk(context, scope).run();
}

}  // namespace quibol
