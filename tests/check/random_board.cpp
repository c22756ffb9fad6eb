/*
 * Draws a whole board from one seed, writes it out as files, and works out by rules of its own
 * what the check and the next close should say of it. random_board() makes the entries, lay_out()
 * turns them into an index and records, and foreseen() judges the same entries without looking at
 * the files. All chance passes through a single Draw, so the order of the draws is part of what a
 * seed means: one draw more or less changes everything drawn after it. The traits of the entries
 * tie the three together, and a new trait needs its place in each.
 */
#include "check/random_board.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>

#include "base/cp437.h"
#include "faults/sites.h"
#include "support/crlf.h"

namespace quibol {

namespace {

// What the winner's banked time grows by; foreseen() adds it to find whether the award still fits
// in 16 bits.
constexpr int bulk = 30;
constexpr const char* data_directory = "C:\\WILDCAT\\QUIBOL\\";

// The engine's own numbers, never a standard distribution, whose results
// differ between standard libraries.
class Draw {
 public:
  explicit Draw(unsigned seed) : engine_(seed) {}
  // From `low` to `high`, both included.
  int between(int low, int high) {
    // The remainder runs from 0 to high - low: between(-4, 9) has 14 outcomes, so remainders 0 to
    // 13 give -4 to 9. `high` must not be below `low`.
    return low + static_cast<int>(engine_() % static_cast<unsigned>(high - low + 1));
  }
  bool one_in(int n) { return between(1, n) == 1; }
  template <typename Item>
  const Item& one_of(const std::vector<Item>& items) {
    // `items` must not be empty, which callers with a list that may be empty check first. The
    // reference points into `items`; where that is a temporary, the result has to be copied within
    // the same statement.
    return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
  }

 private:
  std::mt19937 engine_;
};

// std::toupper takes a value of unsigned char, and a plain char from 0x80 up may be negative,
// hence the cast.
std::string upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Match counters that add up to `score`, some of them negative.
std::array<int, 6> matches_for(Draw& draw, int score) {
  std::array<int, 6> matches{};
  int rest = 0;
  for (std::size_t n = 1; n < matches.size(); ++n) {
    matches[n] = draw.one_of(std::vector<int>{0, 0, 0, 1, 2, -1});
    rest += matches[n];
  }
  // The first counter makes up the difference: for a score of 3 with the other five adding up to 1
  // it is 2. It can be negative too.
  matches[0] = score - rest;
  return matches;
}

void set_score(BoardEntry& entry, Draw& draw, int score) {
  entry.matches = matches_for(draw, score);
}

std::string name_for(Draw& draw, const std::string& id) {
  switch (draw.between(1, 8)) {
    case 1:
      return "\x8Erger " + id;  // Ä
    case 2:
      return "Smith, " + id;  // read line by line, a comma being in it
    case 3:
      return "\x01 Lucky " + id;  // ☺
    default:
      return "Player " + id;
  }
}

// A full record has 15 lines: seven of name, banked time and the like, the six match counters, and
// two more. A legacy one ends after the counters, at 13, and one with too few lines wherever
// lines_kept says.
std::vector<std::string> record_lines(const BoardEntry& entry) {
  std::vector<std::string> lines = {
      entry.name, "A" + entry.line, std::to_string(entry.banked_time), "12", "12.5", "3.25", "7"};
  for (const int count : entry.matches)
    lines.push_back(std::to_string(count));
  lines.push_back("1000");
  lines.push_back("0");
  switch (entry.trait) {
    case Trait::too_few_lines:
      lines.resize(entry.lines_kept);
      break;
    case Trait::legacy:
      lines.resize(13);
      break;
    default:
      break;
  }
  return lines;
}

// Entries that take part in the ranking. A read-only record can be read, so it ranks and may even
// win.
bool scores(Trait trait) {
  return trait == Trait::scored || trait == Trait::read_only;
}

// A duplicate has no file of its own, the record belonging to the line it repeats. For a missing
// one the absent file is the point, and lay_out() makes the directory separately.
bool has_record_file(Trait trait) {
  return trait != Trait::missing && trait != Trait::directory && trait != Trait::refused &&
         trait != Trait::duplicate;
}

// The first of the highest scores above 0, in the index's order.
BoardEntry* leader_of(std::vector<BoardEntry>& entries) {
  BoardEntry* leader = nullptr;
  for (BoardEntry& entry : entries) {
    // Starting from 0 leaves a board without positive scores with no leader, and the strict
    // comparison keeps the earlier of two equals: of 4, 7 and 7 the second entry leads.
    if (scores(entry.trait) && entry.score() > (leader ? leader->score() : 0))
      leader = &entry;
  }
  return leader;
}

}  // namespace

// Summed as int, so a total beyond 16 bits, such as 35000, comes out whole.
int BoardEntry::score() const {
  int sum = 0;
  for (const int count : matches)
    sum += count;
  return sum;
}

RandomBoard random_board(unsigned seed) {
  Draw draw(seed);
  RandomBoard board;
  board.seed = seed;
  std::set<std::string> taken;
  const auto new_id = [&] {
    for (;;) {
      // Ids such as "4821" or "4821K", unique on the board. The letter is a capital, so upper() of
      // a lowercased duplicate gives back the id it repeats.
      std::string id = std::to_string(draw.between(1, 9999));
      if (draw.one_in(6))
        id += static_cast<char>('A' + draw.between(0, 25));
      if (taken.insert(id).second)
        return id;
    }
  };
  const auto new_record = [&](Trait trait) {
    BoardEntry entry;
    entry.trait = trait;
    entry.line = new_id();
    entry.name = name_for(draw, entry.line);
    entry.banked_time = draw.between(0, 300);
    return entry;
  };
  // A board on which nobody scores above 0 has no winner.
  const bool winner_possible = !draw.one_in(5);
  // Without a possible winner, scores run from -4 to 0 and none is above 0.
  const int high = winner_possible ? 9 : 0;
  const bool big_score = winner_possible && draw.one_in(6);
  // Lines that can be no id. "\x01" and "7" are separate literals because a hex escape takes in
  // every hex digit that follows, and "\x017" would be a single character.
  const std::vector<std::string> refused_lines = {"",
                                                  "..",
                                                  "4\\5",
                                                  std::string(300, '9'),
                                                  "\x01"
                                                  "7",
                                                  "C:12"};

  const int count = draw.between(20, 36);
  for (int n = 0; n < count; ++n) {
    const int roll = draw.between(1, 100);
    // The thresholds are running totals of percentages: 58 of 100 rolls are scored, the next 8
    // read-only, the next 6 missing, and so on. A roll of 70 gives a missing record.
    Trait trait = roll <= 58   ? Trait::scored
                  : roll <= 66 ? Trait::read_only
                  : roll <= 72 ? Trait::missing
                  : roll <= 77 ? Trait::too_few_lines
                  : roll <= 82 ? Trait::legacy
                  : roll <= 87 ? Trait::overflow
                  : roll <= 89 ? Trait::directory
                  : roll <= 94 ? Trait::refused
                               : Trait::duplicate;
    // Built anew for each line, since the push_back at the end of the loop may move the entries
    // and leave older pointers dangling. Duplicates are not listed, so each one repeats a first
    // listing.
    std::vector<const BoardEntry*> ids;
    for (const BoardEntry& earlier : board.entries) {
      if (earlier.trait != Trait::refused && earlier.trait != Trait::duplicate)
        ids.push_back(&earlier);
    }
    if (trait == Trait::duplicate && ids.empty())
      trait = Trait::scored;
    BoardEntry entry;
    switch (trait) {
      case Trait::refused:
        entry.trait = trait;
        entry.line = draw.one_of(refused_lines);
        break;
      case Trait::duplicate: {
        entry = *draw.one_of(ids);
        entry.trait = trait;
        if (draw.one_in(2))
          entry.line = lower(entry.line);
        break;
      }
      case Trait::overflow: {
        entry = new_record(trait);
        const int sign = draw.one_in(2) ? 1 : -1;
        // The sum is 35000 or -35000 plus at most 2, outside the range -32768 to 32767 whichever
        // the sign.
        entry.matches = {sign * 20000, sign * 15000, 0, 0, draw.between(0, 2), 0};
        break;
      }
      default:
        entry = new_record(trait);
        set_score(entry, draw, draw.between(-4, high));
        // Each length is short of the full 15 lines, and 13 is left out because that is the length
        // of a legacy record. It is drawn for every trait that comes here but used for
        // too_few_lines alone.
        entry.lines_kept = static_cast<std::size_t>(draw.one_of(std::vector<int>{1, 5, 12, 14}));
        break;
    }
    board.entries.push_back(entry);
  }

  if (big_score) {
    for (BoardEntry& entry : board.entries) {
      if (entry.trait == Trait::scored && draw.one_in(4)) {
        // A score of 32000, high but still within 16 bits, so it ranks instead of being passed
        // over.
        entry.matches = {16000, 16000, 0, 0, 0, 0};
        break;
      }
    }
  }
  // Mostly a tie for the lead, which the first listed wins.
  if (BoardEntry* leader = leader_of(board.entries); leader && !draw.one_in(3)) {
    std::vector<BoardEntry*> later;
    // Only entries after the leader are candidates, so the copied score makes a tie that the
    // leader still wins by being listed first.
    for (BoardEntry* entry = leader + 1; entry != board.entries.data() + board.entries.size();
         ++entry) {
      if (scores(entry->trait))
        later.push_back(entry);
    }
    if (!later.empty())
      draw.one_of(later)->matches = leader->matches;
  }
  // Now and then a close that is to be abandoned: the winner's record may
  // not be written, or the award overflows.
  if (BoardEntry* leader = leader_of(board.entries)) {
    // Turning the leader read-only keeps it in the ranking, so it remains the leader for the draw
    // below.
    if (draw.one_in(8))
      leader->trait = Trait::read_only;
    if (draw.one_in(10))
      leader->banked_time = 32760;
  }
  // A duplicate is the record it repeats, as its first line says.
  std::map<std::string, const BoardEntry*> first;
  // Done after the changes to the leader and the ties, so that a duplicate copies its original as
  // it ends up. Its own spelling of the id is kept, and at() finds the original because that is
  // listed earlier.
  for (BoardEntry& entry : board.entries) {
    if (entry.trait == Trait::duplicate) {
      const BoardEntry& original = *first.at(upper(entry.line));
      const std::string line = entry.line;
      entry = original;
      entry.trait = Trait::duplicate;
      entry.line = line;
    } else if (entry.trait != Trait::refused) {
      first.emplace(upper(entry.line), &entry);
    }
  }

  // Records with files but no line in the index. They may have high scores, yet they never enter
  // the ranking.
  for (int n = draw.between(0, 2); n > 0; --n) {
    BoardEntry entry = new_record(Trait::scored);
    set_score(entry, draw, draw.between(-4, high));
    board.unindexed.push_back(entry);
  }
  board.bulletin = draw.one_in(10)  ? RandomBoard::Bulletin::read_only
                   : draw.one_in(2) ? RandomBoard::Bulletin::replaceable
                                    : RandomBoard::Bulletin::none;
  return board;
}

void lay_out(const RandomBoard& board, const InstallationTree& tree) {
  tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
  std::vector<std::string> index;
  std::vector<const BoardEntry*> records;
  for (const BoardEntry& entry : board.entries) {
    index.push_back(entry.line);
    if (has_record_file(entry.trait))
      records.push_back(&entry);
    if (entry.trait == Trait::directory)
      tree.make_directory("drive/WILDCAT/QUIBOL/" + entry.line + ".DAT");
  }
  // Every entry has its line here, refused ones and duplicates included, so its place in `entries`
  // is its line number in the findings.
  tree.write_data("QUIBOL.IDX", crlf_lines(index));
  for (const BoardEntry& entry : board.unindexed)
    records.push_back(&entry);
  for (const BoardEntry* entry : records) {
    const std::string name = entry->line + ".DAT";
    // Written before it is made read-only, as the other order would have the write refused.
    tree.write_data(name, crlf_lines(record_lines(*entry)));
    if (entry->trait == Trait::read_only)
      tree.make_data_read_only(name);
  }
  if (board.bulletin != RandomBoard::Bulletin::none) {
    tree.write_data("QUIBOL.BUL",
                    crlf_lines({"@CLS@@0C@----==<=== @0D@QUIBOL @0B@Winner Of The Week Ending "
                                "12-19-2026 @0C@===>==---",
                                "", "@0E@              The Winner is @0F@Last Week"}));
    if (board.bulletin == RandomBoard::Bulletin::read_only)
      tree.make_data_read_only("QUIBOL.BUL");
  }
}

Foreseen foreseen(const RandomBoard& board) {
  Foreseen seen;
  const auto find = [&](const char* kind, const BoardEntry& entry, long line) {
    seen.findings.push_back({kind, document_text(entry.line), line, "null"});
  };
  // How many lines of standard error each id gets, by the id as folded.
  std::map<std::string, std::size_t> lines_of;
  std::vector<const BoardEntry*> ranked;
  long line = 0;
  for (const BoardEntry& entry : board.entries) {
    // Counts from 1 and goes up for refused lines and duplicates too, as the findings number the
    // lines of the file.
    ++line;
    switch (entry.trait) {
      case Trait::scored:
        ranked.push_back(&entry);
        break;
      case Trait::read_only:
        ranked.push_back(&entry);
        // Two findings, but a single line on standard error. The record is still ranked, since
        // only writing it fails.
        find("not_reset", entry, line);
        find("owner_cannot_write", entry, line);
        lines_of[upper(entry.line)] = 1;
        break;
      case Trait::missing:
        find("no_record", entry, line);
        lines_of[upper(entry.line)] = 1;
        break;
      case Trait::too_few_lines:
      case Trait::overflow:
      case Trait::directory:
        find("passed_over", entry, line);
        lines_of[upper(entry.line)] = 1;
        break;
      case Trait::legacy:
        find("needs_upgrade", entry, line);
        lines_of[upper(entry.line)] = 1;
        break;
      case Trait::refused:
        find("refused_line", entry, line);
        ++seen.mentioned;
        break;
      case Trait::duplicate:
        find("duplicate_id", entry, line);
        // A duplicate gets its original's lines said once more; the original's own are added after
        // the loop. A missing id listed twice thus counts 2, and a repeated scored id counts 0.
        seen.mentioned += lines_of[upper(entry.line)];
        break;
    }
  }
  for (const auto& [id, lines] : lines_of)
    seen.mentioned += lines;
  for (const BoardEntry& entry : board.unindexed)
    seen.findings.push_back({"unindexed_record", "null", 0, entry.line + ".DAT"});

  // The sort must be stable: equal scores keep the order of the index, the same rule by which
  // leader_of() picks the first of a tie.
  std::stable_sort(ranked.begin(), ranked.end(), [](const BoardEntry* a, const BoardEntry* b) {
    return a->score() > b->score();
  });
  for (const BoardEntry* entry : ranked) {
    seen.standings.push_back({static_cast<long>(seen.standings.size() + 1), entry->line,
                              cp437_to_utf8(entry->name), entry->score(),
                              std::to_string(entry->banked_time)});
  }
  // The standings list everyone who ranks, but a top score of 0 or less makes no winner, and then
  // no award is worked out.
  if (!ranked.empty() && ranked.front()->score() > 0) {
    const BoardEntry& winner = *ranked.front();
    const int awarded = winner.banked_time + bulk;
    seen.winner = WinnerKey{winner.line, cp437_to_utf8(winner.name), winner.score(),
                            awarded > 32767 ? "null" : std::to_string(awarded)};
    // Either keeps the award from the record, and each is told.
    if (winner.trait == Trait::read_only)
      seen.findings.push_back({"close_abandoned", winner.line, 0, "null"});
    if (awarded > 32767)
      seen.findings.push_back({"close_abandoned", winner.line, 0, "null"});
  }
  // Applies whether or not there is a winner, and names the file rather than a player.
  if (board.bulletin == RandomBoard::Bulletin::read_only) {
    seen.findings.push_back(
        {"close_abandoned", "null", 0, std::string(data_directory) + "QUIBOL.BUL"});
  }
  // Sorted because prediction_test.cpp compares this list as a whole with the keys of the check.
  std::sort(seen.findings.begin(), seen.findings.end());
  return seen;
}

}  // namespace quibol
