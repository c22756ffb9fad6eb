#include "check/random_board.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>
#include "base/cp437.h"
#include "base/file_names.h"
#include "check/check_report.h"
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

// A record of 15 lines that /R scores, whatever keeps it from being reset.
bool scores(Trait trait) {
  return trait == Trait::scored || trait == Trait::read_only || trait == Trait::immutable ||
         trait == Trait::append_only || trait == Trait::read_only_mount ||
         trait == Trait::mount_point || trait == Trait::twin;
}

// Scored, and /R may not write the record: it refuses to reset it.
bool refuses_reset(Trait trait) {
  return trait == Trait::read_only || trait == Trait::immutable || trait == Trait::append_only;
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

// An id of the index: mostly digits, now and then a letter after them, or
// a long one (names up to 100 characters are names of the data directory
// as well).
std::string drawn_id(Draw& draw) {
  std::string id = std::to_string(draw.between(1, 9999));
  if (draw.one_in(6))
    id += static_cast<char>('A' + draw.between(0, 25));
  if (draw.one_in(15))
    id += std::string(static_cast<std::size_t>(draw.between(40, 90)), 'L');
  return id;
}

Trait drawn_trait(Draw& draw, const Draws& draws) {
  const int roll = draw.between(1, 100);
  Trait trait = roll <= 58   ? Trait::scored
                : roll <= 66 ? Trait::read_only
                : roll <= 72 ? Trait::missing
                : roll <= 77 ? Trait::too_few_lines
                : roll <= 82 ? Trait::legacy
                : roll <= 87 ? Trait::overflow
                : roll <= 89 ? Trait::directory
                : roll <= 94 ? Trait::refused
                             : Trait::duplicate;
  if (trait == Trait::scored && draws.system && draw.one_in(6))
    trait = draw.one_in(2) ? Trait::immutable : Trait::append_only;
  if (trait == Trait::scored && draws.twins && draw.one_in(8))
    trait = Trait::twin;
  return trait;
}

class BoardDrawing {
 public:
  BoardDrawing(unsigned seed, const Draws& draws) : draw_(seed), draws_(draws) {
    board_.seed = seed;
  }

  RandomBoard run() {
    // A board on which nobody scores above 0 has no winner.
    const bool winner_possible = !draw_.one_in(5);
    high_ = winner_possible ? 9 : 0;
    const bool big_score = winner_possible && draw_.one_in(6);
    const int count = draw_.between(20, 36);
    for (int n = 0; n < count; ++n)
      add_entry();
    if (big_score) {
      for (BoardEntry& entry : board_.entries) {
        if (entry.trait == Trait::scored && draw_.one_in(4)) {
          entry.matches = {16000, 16000, 0, 0, 0, 0};
          break;
        }
      }
    }
    tie_and_trouble_the_leader();
    mount_a_record();
    repeat_duplicates();
    for (int n = draw_.between(0, 2); n > 0; --n) {
      BoardEntry entry = new_record(Trait::scored);
      // Of the data directory's names, those of DIR's form are records.
      while (!taken_.insert(entry.line = std::to_string(draw_.between(1, 9999))).second) {
      }
      set_score(entry, draw_, draw_.between(-4, high_));
      board_.unindexed.push_back(entry);
    }
    board_.bulletin = draw_.one_in(10)  ? RandomBoard::Bulletin::read_only
                      : draw_.one_in(2) ? RandomBoard::Bulletin::replaceable
                                        : RandomBoard::Bulletin::none;
    board_.home_leftover = draw_.one_in(8);
    const int leftover = draw_.between(1, 24);
    board_.data_leftover = leftover == 1   ? RandomBoard::Leftover::alone
                           : leftover == 2 ? RandomBoard::Leftover::with_lock
                           : leftover == 3 ? RandomBoard::Leftover::read_only_with_lock
                                           : RandomBoard::Leftover::none;
    return std::move(board_);
  }

 private:
  std::string new_id() {
    for (;;) {
      std::string id = drawn_id(draw_);
      if (taken_.insert(upper(id)).second)
        return id;
    }
  }

  BoardEntry new_record(Trait trait) {
    BoardEntry entry;
    entry.trait = trait;
    entry.line = new_id();
    // A twin is spelt as its record but for case: it needs a letter, and a
    // name short enough for DIR to show as it is, as a record's.
    while (trait == Trait::twin &&
           !taken_.insert(entry.line = std::to_string(draw_.between(1, 9999)) + "Q").second) {
    }
    entry.name = name_for(draw_, entry.line);
    entry.banked_time = draw_.between(0, 300);
    return entry;
  }

  void add_entry();
  void tie_and_trouble_the_leader();
  void mount_a_record();
  void repeat_duplicates();

  Draw draw_;
  Draws draws_;
  RandomBoard board_;
  std::set<std::string> taken_;
  int high_ = 9;
};

void BoardDrawing::add_entry() {
  static const std::vector<std::string> refused_lines = {"",
                                                         "..",
                                                         "4\\5",
                                                         std::string(300, '9'),
                                                         "\x01"
                                                         "7",
                                                         "C:12"};
  Trait trait = drawn_trait(draw_, draws_);
  std::vector<const BoardEntry*> ids;
  for (const BoardEntry& earlier : board_.entries) {
    if (earlier.trait != Trait::refused && earlier.trait != Trait::duplicate)
      ids.push_back(&earlier);
  }
  if (trait == Trait::duplicate && ids.empty())
    trait = Trait::scored;
  BoardEntry entry;
  switch (trait) {
    case Trait::refused:
      entry.trait = trait;
      entry.line = draw_.one_of(refused_lines);
      break;
    case Trait::duplicate:
      entry = *draw_.one_of(ids);
      entry.trait = trait;
      if (draw_.one_in(2))
        entry.line = lower(entry.line);
      break;
    case Trait::overflow: {
      entry = new_record(trait);
      const int sign = draw_.one_in(2) ? 1 : -1;
      entry.matches = {sign * 20000, sign * 15000, 0, 0, draw_.between(0, 2), 0};
      break;
    }
    default:
      entry = new_record(trait);
      set_score(entry, draw_, draw_.between(-4, high_));
      entry.lines_kept = static_cast<std::size_t>(draw_.one_of(std::vector<int>{1, 5, 12, 14}));
      break;
  }
  board_.entries.push_back(entry);
  // Code page 437 has both cases of a letter, Windows's names only one: the
  // record of the same id in the other case is another player's.
  if (draws_.twins && trait == Trait::scored && draw_.one_in(10)) {
    const std::string number = std::to_string(draw_.between(1, 9999));
    for (const char letter : {'\x84', '\x8E'}) {  // ä, Ä
      if (!taken_.insert(number + letter).second)
        break;
      BoardEntry cased = new_record(Trait::scored);
      cased.line = number + letter;
      set_score(cased, draw_, draw_.between(-4, high_));
      board_.entries.push_back(cased);
    }
  }
}

void BoardDrawing::tie_and_trouble_the_leader() {
  // Mostly a tie for the lead, which the first listed wins.
  if (BoardEntry* leader = leader_of(board_.entries); leader && !draw_.one_in(3)) {
    std::vector<BoardEntry*> later;
    for (BoardEntry* entry = leader + 1; entry != board_.entries.data() + board_.entries.size();
         ++entry) {
      if (scores(entry->trait))
        later.push_back(entry);
    }
    if (!later.empty())
      draw_.one_of(later)->matches = leader->matches;
  }
  // Now and then a close that is to be abandoned: the winner's record may
  // not be written, the award overflows, or no bulletin line can hold the
  // winner's name.
  if (BoardEntry* leader = leader_of(board_.entries)) {
    if (leader->trait == Trait::scored && draw_.one_in(8))
      leader->trait = Trait::read_only;
    if (draw_.one_in(10))
      leader->banked_time = 32760;
    if (draw_.one_in(25))
      leader->name = std::string(32700, 'W');
  }
}

// Now and then one record is mounted over itself, read-only or as it is:
// either ends the close, so no more than one board in six has one.
void BoardDrawing::mount_a_record() {
  if (!draws_.system || !draw_.one_in(6))
    return;
  std::vector<BoardEntry*> scored;
  for (BoardEntry& entry : board_.entries) {
    if (entry.trait == Trait::scored)
      scored.push_back(&entry);
  }
  if (!scored.empty())
    draw_.one_of(scored)->trait = draw_.one_in(2) ? Trait::read_only_mount : Trait::mount_point;
}

// A duplicate is the record it repeats, as its first line says.
void BoardDrawing::repeat_duplicates() {
  std::map<std::string, const BoardEntry*> first;
  for (BoardEntry& entry : board_.entries) {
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
}

}  // namespace

// Summed as int, so a total beyond 16 bits, such as 35000, comes out whole.
int BoardEntry::score() const {
  int sum = 0;
  for (const int count : matches)
    sum += count;
  return sum;
}

RandomBoard random_board(unsigned seed, Draws draws) {
  return BoardDrawing(seed, draws).run();
}

namespace {

constexpr const char* temporary_name = "~QUIBOL-0123456789ABCDEF.$$$";

// A record's file by its id, spelt as the program spells new names.
std::string record_name(const BoardEntry& entry) {
  return dos_name_to_utf8(entry.line + ".DAT");
}

// The twin of a record: its letter in lower case.
std::string twin_name(const BoardEntry& entry) {
  return lower(entry.line) + ".DAT";
}

void lay_out_record(const BoardEntry& entry, const InstallationTree& tree, BoardSystem* system) {
  const std::string name = record_name(entry);
  tree.write_data(name, crlf_lines(record_lines(entry)));
  const std::filesystem::path path = tree.data() / name;
  switch (entry.trait) {
    case Trait::read_only:
      tree.make_data_read_only(name);
      break;
    case Trait::immutable:
      system->make_immutable(path);
      break;
    case Trait::append_only:
      system->make_append_only(path);
      break;
    case Trait::read_only_mount:
      system->mount_read_only(path);
      break;
    case Trait::mount_point:
      system->mount_over(path);
      break;
    case Trait::twin: {
      BoardEntry other = entry;
      other.name = "Twin of " + entry.line;
      other.matches = {9, 9, 9, 0, 0, 0};
      tree.write_data(twin_name(entry), crlf_lines(record_lines(other)));
      break;
    }
    default:
      break;
  }
}

void lay_out_leftovers(const RandomBoard& board, const InstallationTree& tree) {
  if (board.home_leftover)
    tree.write_home(temporary_name, "half a configuration\r\n");
  if (board.data_leftover == RandomBoard::Leftover::none)
    return;
  tree.write_data(temporary_name, "half an index\r\n");
  if (board.data_leftover != RandomBoard::Leftover::alone)
    tree.write_data("~QUIBOL.LCK", "");
  if (board.data_leftover == RandomBoard::Leftover::read_only_with_lock)
    tree.make_data_read_only(temporary_name);
}

}  // namespace

void lay_out(const RandomBoard& board, const InstallationTree& tree, BoardSystem* system) {
  tree.write_home("QUIBOL.CFG", crlf_lines(current_config()));
  tree.write_data("WINNER.DAT", crlf_lines({"Player 5", "3", "W"}));
  std::vector<std::string> index;
  for (const BoardEntry& entry : board.entries) {
    index.push_back(entry.line);
    if (has_record_file(entry.trait))
      lay_out_record(entry, tree, system);
    if (entry.trait == Trait::directory)
      std::filesystem::create_directory(tree.data() / record_name(entry));
  }
  tree.write_data("QUIBOL.IDX", crlf_lines(index));
  for (const BoardEntry& entry : board.unindexed)
    lay_out_record(entry, tree, system);
  if (board.bulletin != RandomBoard::Bulletin::none) {
    tree.write_data("QUIBOL.BUL",
                    crlf_lines({"@CLS@@0C@----==<=== @0D@QUIBOL @0B@Winner Of The Week Ending "
                                "12-19-2026 @0C@===>==---",
                                "", "@0E@              The Winner is @0F@Last Week"}));
    if (board.bulletin == RandomBoard::Bulletin::read_only)
      tree.make_data_read_only("QUIBOL.BUL");
  }
  lay_out_leftovers(board, tree);
}

namespace {

const std::string data_path = data_directory_path;

class Foresight {
 public:
  explicit Foresight(const RandomBoard& board) : board_(board) {}

  Foreseen run() {
    long line = 0;
    for (const BoardEntry& entry : board_.entries)
      take(entry, ++line);
    for (const auto& [id, lines] : lines_of_)
      seen_.mentioned += lines;
    for (const BoardEntry& entry : board_.unindexed)
      file_finding("unindexed_record", data_path + entry.line + ".DAT");
    rank();
    the_winner();
    files();
    std::sort(seen_.findings.begin(), seen_.findings.end());
    return std::move(seen_);
  }

 private:
  void find(const char* kind, const BoardEntry& entry, long line) {
    seen_.findings.push_back({kind, document_text(entry.line), line, "null"});
  }
  void file_finding(const char* kind, const std::string& file) {
    seen_.findings.push_back({kind, "null", 0, document_text(file)});
  }
  void take(const BoardEntry& entry, long line);
  void rank();
  void the_winner();
  void files();

  const RandomBoard& board_;
  Foreseen seen_;
  // How many lines of standard error each id gets, by the id as DOS folds it.
  std::map<std::string, std::size_t> lines_of_;
  // The first line of each id, by the id as DOS folds it.
  std::map<std::string, const BoardEntry*> first_of_;
  std::vector<const BoardEntry*> ranked_;
};

void Foresight::take(const BoardEntry& entry, long line) {
  const std::string folded = upper(entry.line);
  first_of_.emplace(folded, &entry);
  switch (entry.trait) {
    case Trait::scored:
      ranked_.push_back(&entry);
      break;
    case Trait::twin:
      ranked_.push_back(&entry);
      file_finding("case_twin", data_path + twin_name(entry));
      break;
    case Trait::read_only:
    case Trait::immutable:
    case Trait::append_only:
      ranked_.push_back(&entry);
      find("not_reset", entry, line);
      find("owner_cannot_write", entry, line);
      lines_of_[folded] = 1;
      break;
    case Trait::read_only_mount:
      // The disk refuses, and that is no player's failure: the close ends.
      ranked_.push_back(&entry);
      find("close_abandoned", entry, line);
      find("owner_cannot_write", entry, line);
      break;
    case Trait::mount_point:
      // Written, but never put in place: the close ends after its commit.
      ranked_.push_back(&entry);
      find("close_abandoned", entry, line);
      break;
    case Trait::missing:
      find("no_record", entry, line);
      lines_of_[folded] = 1;
      break;
    case Trait::too_few_lines:
    case Trait::overflow:
    case Trait::directory:
      find("passed_over", entry, line);
      lines_of_[folded] = 1;
      break;
    case Trait::legacy:
      find("needs_upgrade", entry, line);
      lines_of_[folded] = 1;
      break;
    case Trait::refused:
      find("refused_line", entry, line);
      ++seen_.mentioned;
      break;
    case Trait::duplicate:
      // A line that names no record names none again: it is only that.
      find(has_record_file(first_of_.at(folded)->trait) ||
                   first_of_.at(folded)->trait == Trait::directory
               ? "duplicate_id"
               : "no_record",
           entry, line);
      seen_.mentioned += lines_of_[folded];
      break;
  }
}

void Foresight::rank() {
  std::stable_sort(ranked_.begin(), ranked_.end(), [](const BoardEntry* a, const BoardEntry* b) {
    return a->score() > b->score();
  });
  for (const BoardEntry* entry : ranked_) {
    seen_.standings.push_back({static_cast<long>(seen_.standings.size() + 1),
                               document_text(entry->line), cp437_to_utf8(entry->name),
                               entry->score(), std::to_string(entry->banked_time)});
  }
}

void Foresight::the_winner() {
  if (ranked_.empty() || ranked_.front()->score() <= 0)
    return;
  const BoardEntry& winner = *ranked_.front();
  const int awarded = winner.banked_time + bulk;
  seen_.winner = WinnerKey{document_text(winner.line), cp437_to_utf8(winner.name), winner.score(),
                           awarded > 32767 ? "null" : std::to_string(awarded)};
  // Each keeps the award from the record, and each is told.
  if (refuses_reset(winner.trait))
    seen_.findings.push_back({"close_abandoned", document_text(winner.line), 0, "null"});
  if (awarded > 32767)
    seen_.findings.push_back({"close_abandoned", document_text(winner.line), 0, "null"});
  // The winner's line of the bulletin: his name, and some 60 bytes more.
  if (winner.name.size() + 60 > 32750)
    file_finding("close_abandoned", data_path + "QUIBOL.BUL");
}

void Foresight::files() {
  if (board_.bulletin == RandomBoard::Bulletin::read_only)
    file_finding("close_abandoned", data_path + "QUIBOL.BUL");
  if (board_.home_leftover)
    file_finding("leftover", temporary_name);
  if (board_.data_leftover == RandomBoard::Leftover::none)
    return;
  file_finding("leftover", data_path + temporary_name);
  if (board_.data_leftover != RandomBoard::Leftover::alone)
    file_finding("lock_present", data_path + "~QUIBOL.LCK");
  // A run clears up after the stopped one, and cannot remove what is read-only.
  if (board_.data_leftover == RandomBoard::Leftover::read_only_with_lock)
    file_finding("close_abandoned", data_path + temporary_name);
}

}  // namespace

Foreseen foreseen(const RandomBoard& board) {
  return Foresight(board).run();
}

void expect_drawn_board(const RandomBoard& board, const InstallationTree& tree) {
  const Foreseen rules = foreseen(board);
  // Beyond 50 lines the report only counts the players it passes over.
  ASSERT_LT(rules.mentioned, 50u);
  // The check tells the board as the rules make it, in process and as the
  // program's document.
  const BoardCheck check = check_in_process(tree);
  EXPECT_EQ(keys_of(check), rules.findings);
  EXPECT_EQ(standings_of(check), rules.standings);
  EXPECT_EQ(winner_of(check), rules.winner);
  const json::Value document = check_document(tree);
  EXPECT_EQ(keys_of(document), keys_of(check));
  EXPECT_EQ(standings_of(document), standings_of(check));
  EXPECT_EQ(winner_of(document), winner_of(check));
  EXPECT_EQ(document["status"].number, expected_status(check));
  EXPECT_EQ(document["verdict"].string, verdict_line(check));
  // And /R then does what it foresaw.
  const CloseReport said = expect_close_as_foreseen(check, tree);
  // Nothing else but the reason of a close that stopped.
  EXPECT_EQ(said.other_lines.size(), check.closes_period ? 0u : 1u)
      << testing::PrintToString(said.other_lines);
}

}  // namespace quibol
